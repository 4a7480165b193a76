// Start-up of the keytoy binary: read the command line, make the back end, run.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "loop/scene_loop.h"
#include "platform/headless/headless_host.h"
#include "platform/host.h"
#include "platform/sdl/sdl_host.h"
#include "platform/standard_streams.h"
#include "services/run_control.h"

int main(int argc, char** argv) {
  using namespace keytoy;
  openClosedStandardDescriptors();
  // A message or an answer that cannot be written, to a terminal that is gone or a pipe
  // whose reader has ended, is lost: the toy plays on rather than die of it in front of
  // the child. Every write then fails with EPIPE instead, which the messages leave be.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine commandLine;
  std::string error;
  if (!parseCommandLine(args, commandLine, error)) {
    std::fprintf(stderr, "keytoy: %s\n", error.c_str());
    return 2;
  }
  if (commandLine.action == CommandLine::Action::Help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (commandLine.action == CommandLine::Action::Version) {
    std::printf("keytoy %s\n", KEYTOY_VERSION);
    return 0;
  }

  std::unique_ptr<Host> host;
  if (commandLine.headless) {
    int status = 0;
    host = makeHeadlessHost(commandLine.headlessOptions, error, status);
    if (!host) {
      std::fprintf(stderr, "keytoy: %s\n", error.c_str());
      return status;
    }
  } else {
    host = makeDesktopHost(commandLine.desktop, error);
    if (!host) {
      std::fprintf(stderr, "keytoy: %s\n", error.c_str());
      return 1;
    }
  }
  RunResult result = runProgram(*host, keytoyMain);
  return result.status;
}
