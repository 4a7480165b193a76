// The two box scenes, played first by their clocks, as a headless recording shows them.
#include <gtest/gtest.h>

#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"

namespace keytoy {
namespace {

constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kCyan = 0x00AAAA,
                   kLightRed = 0xFF5555, kWhite = 0xFFFFFF;

TEST(BoxesScene, SquareChangesColourOnTwoPressesThenFlashes) {
  // A press during the first pause is thrown away; the second press starts the flashes.
  HeadlessRun run("12:00:01.00",
                  "0.2 press x\n0.9 snap cyan\n1 press a\n1.9 snap red\n"
                  "2 press b\n2.1 snap flash\n4.5 snap end\n5 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  EXPECT_TRUE(isBoxOn(run.snap("cyan"), 120, 60, 200, 140, kCyan, kRed));
  EXPECT_TRUE(isBoxOn(run.snap("red"), 120, 60, 200, 140, kRed, kBlack));
  EXPECT_TRUE(isBoxOn(run.snap("flash"), 120, 60, 200, 140, kLightRed, kWhite));
  EXPECT_TRUE(isBoxOn(run.snap("end"), 120, 60, 200, 140, kRed, kBlack));

  // 600 Hz and 400 Hz for two Ticks each, back to back from the first boundary; after
  // the press at one second (period 582) the same pair again from the next boundary.
  const char* expected[] = {"1 sound tone 66 1988",   "67 sound tone 66 2982",  "133 silence",
                            "583 sound tone 66 1988", "649 sound tone 66 2982", "715 silence",
                            "1166 sound tone 3 552",  "1169 sound tone 3 37"};
  for (const char* line : expected) EXPECT_TRUE(run.traced(line)) << line;
  EXPECT_EQ(run.events("read").size(), 2u);
}

TEST(SlidingBoxScene, BoxSlidesDownTheDiagonalAndBackOnePressAStep) {
  // A press at 0.1 s falls in the first pause and must not count; then one press a
  // second moves the box on, with a snap just before each.
  std::string script = "0.1 press x\n";
  for (int step = 1; step <= 7; ++step) {
    script += std::to_string(step - 1) + ".9 snap step" + std::to_string(step) + "\n";
    if (step < 7) script += std::to_string(step) + " press space\n";
  }
  script += "8 press ctrl+alt+q\n";
  HeadlessRun run("12:03:13.00", script);
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box boxes[] = {{0, 0, 80, 50},       {80, 50, 160, 100},   {160, 100, 240, 150},
                       {240, 150, 319, 199}, {160, 100, 240, 150}, {80, 50, 160, 100},
                       {0, 0, 80, 50}};
  for (int step = 1; step <= 7; ++step) {
    const Box& b = boxes[step - 1];
    EXPECT_TRUE(
        isBoxOn(run.snap("step" + std::to_string(step)), b.x1, b.y1, b.x2, b.y2, kRed, kBlue))
        << "step " << step;
  }
  const char* expected[] = {"1 sound tone 198 795", "199 silence", "583 sound tone 198 994"};
  for (const char* line : expected) EXPECT_TRUE(run.traced(line)) << line;
}

}  // namespace
}  // namespace keytoy
