// Every scene played first by its clock, with its whole trace (each key read, sound
// record, silence and the end) against a reviewed golden trace.log, line for line. The
// pictures of scene_pictures_test.cpp cannot tell a missing tone or a shorter pause.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/headless_run.h"

namespace keytoy {
namespace {

struct SceneTrace {
  const char* name;
  const char* clock;  // a time of day whose first scene is this one, as in kRuns of the pictures
  const char* script;
};

// Each pause that ends in a key wait is met by a press 20 ms before its end, which the
// pause throws away, and one 20 ms after, which is read: so the read lines place every
// such pause to the hundredth. A pause followed by sound shows where it ends by when the
// sound starts. The last press, read by the loop's own key wait, comes with the quit
// chord, which ends the run before another scene begins.
const SceneTrace kTraces[] = {
    {"BoxesScene", "12:00:01.00",
     "0.48 press x\n0.52 press a\n1 press x\n1.04 press a\n2.47 press x\n2.51 press a\n"
     "2.51 press ctrl+alt+q\n"},
    {"SlidingBoxScene", "12:03:13.00",
     "0.28 press x\n0.32 press a\n0.61 press x\n0.65 press a\n0.96 press x\n1 press a\n"
     "1.3 press x\n1.34 press a\n1.64 press x\n1.68 press a\n1.98 press x\n2.02 press a\n"
     "2.32 press x\n2.36 press a\n2.36 press ctrl+alt+q\n"},
    {"GrowingDiscsScene", "12:03:52.00",
     "0.28 press x\n0.32 press a\n0.59 press x\n0.63 press a\n0.91 press x\n0.95 press a\n"
     "1.23 press x\n1.27 press a\n1.55 press x\n1.59 press a\n1.86 press x\n1.9 press a\n"
     "1.9 press ctrl+alt+q\n"},
    // No pause follows the last beep run: the press made during it stays buffered, and
    // the loop reads it the moment the scene returns and starts the next scene. The quit
    // chord comes while that scene's first tones wait behind the buzz, and takes effect
    // when the waiting call returns, at the buzz's last period.
    {"FourBallsScene", "12:01:53.00",
     "1.19 press x\n1.23 press a\n2.27 press a\n2.3 press ctrl+alt+q\n"},
    {"RedFaceScene", "12:00:00.00", "0.58 press x\n0.62 press a\n0.62 press ctrl+alt+q\n"},
    {"BlinkingFaceScene", "12:00:04.00", "1.46 press x\n1.5 press a\n1.5 press ctrl+alt+q\n"},
    {"ZigzagScene", "12:02:32.00", "0.48 press x\n0.52 press a\n0.52 press ctrl+alt+q\n"},
    {"TriangleScene", "12:01:20.00", "0.76 press x\n0.8 press a\n0.8 press ctrl+alt+q\n"},
    {"StarScene", "12:00:41.00", "5.98 press x\n6.02 press a\n6.02 press ctrl+alt+q\n"},
};

void PrintTo(const SceneTrace& scene, std::ostream* out) {
  *out << scene.name;
}

std::string shown(const std::vector<std::string>& lines, size_t at) {
  return at < lines.size() ? "\"" + lines[at] + "\"" : "(no line)";
}

// KEYTOY_UPDATE_GOLDEN=1 writes the trace as the new golden, to be reviewed before it is
// committed. On a difference the trace is kept in golden-failures/ for a whole diff.
::testing::AssertionResult matchesGoldenTrace(const std::vector<std::string>& trace,
                                              const std::string& name) {
  const std::string file = name + ".trace.log";
  const std::string goldenPath = std::string(KEYTOY_SOURCE_DIR) + "/tests/golden/" + file;
  auto write = [&](const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : trace) out << line << '\n';
  };
  if (const char* update = std::getenv("KEYTOY_UPDATE_GOLDEN"); update && *update == '1')
    write(goldenPath);
  if (!std::filesystem::exists(goldenPath))
    return ::testing::AssertionFailure() << "no golden trace " << goldenPath;
  const std::vector<std::string> golden = readLines(goldenPath);
  size_t at = 0;
  while (at < golden.size() && at < trace.size() && golden[at] == trace[at]) ++at;
  if (at == golden.size() && at == trace.size()) return ::testing::AssertionSuccess();
  std::filesystem::create_directories("golden-failures");
  write("golden-failures/" + file);
  auto failure = ::testing::AssertionFailure();
  failure << file << " differs first at line " << at + 1 << " (of " << golden.size() << " golden, "
          << trace.size() << " traced):\n";
  for (size_t before = at >= 2 ? at - 2 : 0; before < at; ++before)
    failure << "    " << golden[before] << "\n";
  failure << "  - " << shown(golden, at) << "\n  + " << shown(trace, at)
          << "\nthe whole trace is in golden-failures/" << file;
  return failure;
}

class SceneTraces : public ::testing::TestWithParam<SceneTrace> {};

TEST_P(SceneTraces, MatchTheReviewedTraces) {
  const SceneTrace& scene = GetParam();
  HeadlessRun run(scene.clock, scene.script);
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  EXPECT_TRUE(matchesGoldenTrace(run.trace, scene.name));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTraces, ::testing::ValuesIn(kTraces),
                         [](const ::testing::TestParamInfo<SceneTrace>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace keytoy
