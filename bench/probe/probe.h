// The measuring side of ./bench.sh: one program that sits on the benchmark's X server
// as a second client, starts the program under test, watches the screen, presses keys
// through the XTEST extension and reads the program's counters from /proc; and that
// gathers what the runs wrote into the one table.
#pragma once

#include <string>
#include <vector>

namespace keytoy::bench {

// `wm-ready LIMIT_MS`: waits until the window manager on $DISPLAY frames a window.
int waitForWindowManager(const std::vector<std::string>& args);
// `session OPTIONS -- PROGRAM ARGS...`: one run of a program full screen on $DISPLAY.
int runSession(const std::vector<std::string>& args);
// `cpu OUT_FILE KEY -- PROGRAM ARGS...`: runs a command to its end and appends the CPU
// seconds it used, as "KEY SECONDS", to OUT_FILE.
int measureCpu(const std::vector<std::string>& args);
// `report RESULTS_DIR`: prints the table of every figure in the results.
int printReport(const std::vector<std::string>& args);

}  // namespace keytoy::bench
