// The command line: which back end to run and its options.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/sdl/sdl_host.h"

namespace keytoy {

struct CommandLine {
  enum class Action { Run, Help, Version } action = Action::Run;
  bool headless = false;
  DesktopOptions desktop;
  HeadlessOptions headlessOptions;
};

// False with a one-line error for anything it does not understand.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
const char* usageText();

}  // namespace keytoy
