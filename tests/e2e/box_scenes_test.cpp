// What the two box scenes do beyond the pictures at their key waits, which the golden
// pictures check (scene_pictures_test.cpp): the flashes, their tones and the presses
// they read.
#include <gtest/gtest.h>

#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"

namespace keytoy {
namespace {

constexpr uint32_t kLightRed = 0xFF5555, kWhite = 0xFFFFFF;

TEST(BoxesScene, ReadsTwoPressesButNotOneInItsPauseThenFlashes) {
  // A press during the first pause is thrown away; the second press starts the flashes.
  HeadlessRun run("12:00:01.00",
                  "0.2 press x\n1 press a\n2 press b\n2.1 snap flash\n5 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  EXPECT_TRUE(isBoxOn(run.snap("flash"), 120, 60, 200, 140, kLightRed, kWhite));
  EXPECT_EQ(run.events("read"), (std::vector<std::string>{"582 read 97", "1165 read 98"}));

  // 600 Hz and 400 Hz for two Ticks each, back to back from the first boundary; after
  // the press at one second (period 582) the same pair again from the next boundary;
  // after the press at two seconds the flashes' beeps.
  const char* expected[] = {"1 sound tone 66 1988",   "67 sound tone 66 2982",  "133 silence",
                            "583 sound tone 66 1988", "649 sound tone 66 2982", "715 silence",
                            "1166 sound tone 3 552",  "1169 sound tone 3 37"};
  for (const char* line : expected) EXPECT_TRUE(run.traced(line)) << line;
}

TEST(SlidingBoxScene, EachStepSoundsItsOwnTone) {
  // 1500 Hz for six Ticks at the first box, 1200 Hz at the second after the first press.
  HeadlessRun run("12:03:13.00", "1 press space\n2 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  const char* expected[] = {"1 sound tone 198 795", "199 silence", "583 sound tone 198 994"};
  for (const char* line : expected) EXPECT_TRUE(run.traced(line)) << line;
}

}  // namespace
}  // namespace keytoy
