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
#include "platform/posix/standard_streams.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/sdl_host.h"
#include "services/run_control.h"

int main(int argc, char** argv) {
  using namespace keytoy;
  openClosedStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine commandLine;
  std::string error;
  const bool understood = parseCommandLine(args, commandLine, error);
  // On the desktop SIGTERM, SIGINT and SIGHUP end the toy as the quit key does, also
  // when they come while it starts: opening the display takes milliseconds, and a
  // session that ends, or a launcher that gives up, may signal the toy at once. So they
  // are caught before anything else, and the host takes them over.
  std::unique_ptr<EndSignals> endSignals;
  if (understood && commandLine.action == CommandLine::Action::Run && !commandLine.headless) {
    endSignals = std::make_unique<EndSignals>();
    endSignals->catchSignals();
  }
  // A message or an answer that cannot be written, to a terminal that is gone or a pipe
  // whose reader has ended, is lost: the toy plays on rather than die of it in front of
  // the child. Every write then fails with EPIPE instead, which the messages leave be.
  // (After the end signals: from outside, SIGPIPE ignored shows that main has begun.)
  std::signal(SIGPIPE, SIG_IGN);
  if (!understood) {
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
    host = makeDesktopHost(commandLine.desktop, error, std::move(endSignals));
    if (!host) {
      std::fprintf(stderr, "keytoy: %s\n", error.c_str());
      return 1;
    }
  }
  RunResult result = runProgram(*host, keytoyMain);
  return result.status;
}
