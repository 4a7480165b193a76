// icon_snap HH:MM:SS.CC KEYS OUT_DIR
//
// Build step that plays the toy headless, as `keytoy --headless --clock HH:MM:SS.CC
// --keys KEYS --out OUT_DIR` does, to snap the picture the icons are made of. It is a
// program of its own because the toy's binary carries the window icon made from that
// snap, and so cannot be built before it.
#include <cstdio>
#include <memory>
#include <string>

#include "loop/scene_loop.h"
#include "platform/headless/headless_host.h"
#include "platform/time_of_day.h"
#include "services/run_control.h"

int main(int argc, char** argv) {
  using namespace keytoy;
  uint32_t clockCentiseconds = 0;
  if (argc != 4 || !parseClock(argv[1], clockCentiseconds)) {
    std::fputs("usage: icon_snap HH:MM:SS.CC KEYS OUT_DIR\n", stderr);
    return 2;
  }
  HeadlessOptions options;
  options.clockCentiseconds = clockCentiseconds;
  options.keysFile = argv[2];
  options.outDir = argv[3];
  std::string error;
  int status = 0;
  std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, error, status);
  if (!host) {
    std::fprintf(stderr, "icon_snap: %s\n", error.c_str());
    return status;
  }
  return runProgram(*host, keytoyMain).status;
}
