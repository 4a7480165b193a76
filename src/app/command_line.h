// The command line: which back end to run and its options.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/sdl/sdl_host.h"
// parseClock, which reads --clock, is the seam's, as the browser reads its clock the same way.
#include "platform/time_of_day.h"

namespace keytoy {

struct CommandLine {
  enum class Action { Run, Help, Version } action = Action::Run;
  bool headless = false;
  int volumePercent = kFullVolumePercent;
  DesktopOptions desktop;
  HeadlessOptions headlessOptions;
};

// False with a one-line error for anything it does not understand.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
const char* usageText();

}  // namespace keytoy
