// A long headless session across midnight: dozens of presses, every scene the random
// generator picks, the empty pass included, and the right picture at every key wait.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"

namespace keytoy {
namespace {

// The scene choice worked out independently of the program, from the rules alone: the
// generator seeded from the clock, nine scenes with no immediate repeat, the zig-zag
// reseeding from the clock and drawing 44 numbers.
struct Chooser {
  uint32_t state = 327680;
  int last = 0;

  void seed(uint32_t centiseconds) {
    float seconds = static_cast<float>(centiseconds / 100.0);
    auto widened = static_cast<double>(seconds);
    uint64_t bits = 0;
    std::memcpy(&bits, &widened, sizeof bits);
    uint32_t w = static_cast<uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
    state = (state & 0xFF) | (w << 8);
  }
  uint32_t next() { return state = (state * 16598013u + 12820163u) & 0xFFFFFF; }
  int pick() {
    int n = static_cast<int>((9ull * next()) >> 24) + 1;
    if (n == last) ++n;
    return last = n;
  }
};

// How many presses each scene waits for inside it, and the golden picture at each of
// its key waits, the last being the picture it leaves.
struct SceneShape {
  const char* name;
  std::vector<const char*> pictures;
};
const SceneShape kShapes[] = {
    {},
    {"BoxesScene", {"cyan", "red", "end"}},
    {"GrowingDiscsScene", {"step1", "step2", "step3", "step4", "step5", "step6"}},
    {"ZigzagScene", {"random"}},
    {"TriangleScene", {"end"}},
    {"RedFaceScene", {"end"}},
    {"BlinkingFaceScene", {"end"}},
    {"SlidingBoxScene", {"step1", "step2", "step3", "step4", "step5", "step6", "step7"}},
    {"FourBallsScene", {"balls", "end"}},
    {"StarScene", {"end"}},
};

// A zig-zag is random: light red lines on yellow, nothing else.
bool looksLikeZigzag(const RgbImage& image) {
  int lines = 0;
  for (uint32_t p : image.pixels) {
    if (p != 0xFFFF55 && p != 0xFF5555) return false;
    lines += p == 0xFF5555;
  }
  return lines > 22;
}

TEST(LongSession, EveryKeyWaitShowsThePictureTheChosenSceneLeaves) {
  // Presses seven seconds apart, longer than any scene lasts, with a snap just before
  // each; the clock crosses midnight 106 seconds in.
  constexpr uint32_t kStartCentiseconds = (23 * 3600 + 58 * 60 + 14) * 100;
  constexpr int kPresses = 40;
  std::string script;
  for (int i = 1; i <= kPresses; ++i)
    script += std::to_string(7 * i - 1) + ".9 snap wait" + std::to_string(i) + "\n" +
              std::to_string(7 * i) + " press space\n";
  script += std::to_string(7 * kPresses + 6) + ".9 snap wait" + std::to_string(kPresses + 1) +
            "\n" + std::to_string(7 * kPresses + 7) + " press ctrl+alt+q\n";
  HeadlessRun run("23:58:14.00", script);
  ASSERT_EQ(run.process.status, 0) << run.process.err;

  Chooser chooser;
  chooser.seed(kStartCentiseconds);
  int scene = 0, step = 0;
  std::string previous;  // the picture the empty pass leaves alone
  bool sawEmptyPass = false;
  std::set<int> scenesSeen;
  auto startScene = [&](int pressIndex) {
    scene = chooser.pick();
    step = 0;
    if (scene == 3) {
      uint32_t at = (kStartCentiseconds + 700u * static_cast<uint32_t>(pressIndex)) % 8640000u;
      chooser.seed(at);
      for (int i = 0; i < 44; ++i) chooser.next();
    }
  };
  startScene(0);
  for (int wait = 1; wait <= kPresses + 1; ++wait) {
    RgbImage picture = run.snap("wait" + std::to_string(wait));
    ASSERT_EQ(picture.width, 320) << "wait " << wait;
    if (scene == 10) {
      sawEmptyPass = true;
      EXPECT_TRUE(matchesGolden(picture, previous)) << "the empty pass changed the picture";
    } else {
      scenesSeen.insert(scene);
      const SceneShape& shape = kShapes[scene];
      std::string name = std::string(shape.name) + "-" + shape.pictures[static_cast<size_t>(step)];
      if (scene == 3) {
        EXPECT_TRUE(looksLikeZigzag(picture)) << "wait " << wait;
      } else {
        EXPECT_TRUE(matchesGolden(picture, name)) << "wait " << wait << " " << name;
        previous = name;
      }
    }
    // The press after this wait moves the scene on, or starts the next one.
    if (scene != 10 && step + 1 < static_cast<int>(kShapes[scene].pictures.size()))
      ++step;
    else
      startScene(wait);
  }
  EXPECT_EQ(scenesSeen.size(), 9u) << "choose a start clock that plays every scene";
  EXPECT_TRUE(sawEmptyPass) << "choose a start clock that has an empty pass after scene 9";
}

}  // namespace
}  // namespace keytoy
