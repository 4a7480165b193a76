// Every scene that draws with circles, fills or lines, played first by its clock and
// snapped at each key wait and at its end, against reviewed golden pictures.
#include <gtest/gtest.h>

#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"

namespace keytoy {
namespace {

struct SceneRun {
  const char* name;
  const char* clock;  // a time of day whose first scene is this one
  const char* script;
  std::vector<const char*> snaps;
};

// Presses a second apart with a snap just before each: by then the scene waits for its
// key. "end" is taken after the scene is over, in the loop's own key wait. The box
// scenes' first presses come during their first pause, so their pictures show too that
// such a press is thrown away.
const SceneRun kRuns[] = {
    {"BoxesScene",
     "12:00:01.00",
     "0.2 press x\n0.9 snap cyan\n1 press a\n1.9 snap red\n2 press a\n4.5 snap end\n"
     "5 press ctrl+alt+q\n",
     {"cyan", "red", "end"}},
    {"SlidingBoxScene",
     "12:03:13.00",
     "0.1 press x\n0.9 snap step1\n1 press a\n1.9 snap step2\n2 press a\n2.9 snap step3\n"
     "3 press a\n3.9 snap step4\n4 press a\n4.9 snap step5\n5 press a\n5.9 snap step6\n"
     "6 press a\n6.9 snap step7\n7 press ctrl+alt+q\n",
     {"step1", "step2", "step3", "step4", "step5", "step6", "step7"}},
    {"GrowingDiscsScene",
     "12:03:52.00",
     "0.9 snap step1\n1 press a\n1.9 snap step2\n2 press a\n2.9 snap step3\n3 press a\n"
     "3.9 snap step4\n4 press a\n4.9 snap step5\n5 press a\n5.9 snap step6\n"
     "6.5 press ctrl+alt+q\n",
     {"step1", "step2", "step3", "step4", "step5", "step6"}},
    {"FourBallsScene",
     "12:01:53.00",
     "0.1 snap ball1\n1.9 snap balls\n2 press a\n2.05 snap flash\n4.5 snap end\n"
     "5 press ctrl+alt+q\n",
     {"ball1", "balls", "flash", "end"}},
    {"RedFaceScene", "12:00:00.00", "0.9 snap end\n1 press ctrl+alt+q\n", {"end"}},
    {"BlinkingFaceScene",
     "12:00:04.00",
     "0.1 snap dark\n3 snap end\n3.5 press ctrl+alt+q\n",
     {"dark", "end"}},
    {"ZigzagScene", "12:02:32.00", "0.9 snap end\n1 press ctrl+alt+q\n", {"end"}},
    {"TriangleScene", "12:01:20.00", "0.9 snap end\n1 press ctrl+alt+q\n", {"end"}},
    {"StarScene",
     "12:00:41.00",
     "1 snap star\n6.5 snap end\n7 press ctrl+alt+q\n",
     {"star", "end"}},
};

void PrintTo(const SceneRun& run, std::ostream* out) {
  *out << run.name;
}

class ScenePictures : public ::testing::TestWithParam<SceneRun> {};

TEST_P(ScenePictures, MatchTheReviewedPictures) {
  const SceneRun& scene = GetParam();
  HeadlessRun run(scene.clock, scene.script);
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  for (const char* snap : scene.snaps)
    EXPECT_TRUE(matchesGolden(run.snap(snap), std::string(scene.name) + "-" + snap));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScenePictures, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<SceneRun>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace keytoy
