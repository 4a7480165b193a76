// Pause and Ctrl+Break take effect inside the tone player's waits, not only when the
// waiting call returns: exact traces of the headless binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/headless_run.h"

namespace keytoy {
namespace {

struct TraceCase {
  const char* name;
  const char* clock;
  const char* script;
  // Lines that must be in the trace, and lines that must not.
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST(WaitMarks, PauseAndBreakActInsideTheForegroundWait) {
  const std::vector<TraceCase> cases = {
      // The red face's sweep: the third tone is due at period 33, during the pause that
      // began at 0.011 s in the wait for it, so it waits for the resume at 1.501 s.
      {"pause in a sweep",
       "12:00:00.00",
       "0.011 press pause\n1.501 press space\n5.001 press ctrl+alt+q\n",
       {"17 sound tone 16 1864", "33 silence", "875 sound tone 16 1754"},
       {"33 sound tone 16 1754"}},
      // The zig-zag's beep run of 40 records: the 13 queued before the pause at 0.061 s
      // play, the rest only after the resume at 2.001 s.
      {"pause in a beep run",
       "10:02:25.00",
       "0.061 press pause\n2.001 press space\n9.001 press ctrl+alt+q\n",
       {"37 sound tone 3 552", "40 silence", "1166 sound tone 3 37"},
       {"40 sound tone 3 37"}},
      // Ctrl+Break in the wait for the sweep's second tone silences the speaker at once.
      {"break in a sweep",
       "12:00:00.00",
       "0.011 press ctrl+pause\n3.001 press space\n",
       {"1 sound tone 16 1988", "6 silence"},
       {"17 sound tone 16 1864", "16 silence"}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run(c.clock, c.script);
    EXPECT_EQ(run.process.status, 0) << run.process.err;
    for (const std::string& line : c.present) EXPECT_TRUE(run.traced(line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(run.traced(line)) << line;
  }
}

}  // namespace
}  // namespace keytoy
