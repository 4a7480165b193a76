#include <cstdio>
#include <string>
#include <vector>

#include "probe/probe.h"

int main(int argc, char** argv) {
  using namespace keytoy::bench;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs("usage: keytoy_bench_probe wm-ready|session|cpu|report ...\n", stderr);
    return 2;
  }
  std::string command = args.front();
  args.erase(args.begin());
  if (command == "wm-ready") return waitForWindowManager(args);
  if (command == "session") return runSession(args);
  if (command == "cpu") return measureCpu(args);
  if (command == "report") return printReport(args);
  std::fprintf(stderr, "keytoy_bench_probe: unknown command %s\n", command.c_str());
  return 2;
}
