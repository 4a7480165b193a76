// The star scene: the picture it must show, its tune, the background mode it leaves
// behind, the quit key during its pause, and the empty pass that may follow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"

namespace keytoy {
namespace {

// The period in which a script time (in seconds, as the script writes it) falls.
uint64_t periodAt(double seconds) {
  auto clocks = static_cast<uint64_t>(seconds * 1193182.0 + 0.5);
  return clocks / 2048;
}

struct SoundLine {
  uint64_t period;
  std::string kind;
  int lengthPeriods = 0;
  int divisor = 0;
};

std::vector<SoundLine> soundLines(const HeadlessRun& run) {
  std::vector<SoundLine> lines;
  for (const std::string& text : run.trace) {
    std::istringstream in(text);
    SoundLine line;
    std::string event;
    in >> line.period >> event;
    if (event == "sound") {
      in >> line.kind >> line.lengthPeriods >> line.divisor;
      lines.push_back(line);
    } else if (event == "silence") {
      line.kind = "silence";
      lines.push_back(line);
    }
  }
  return lines;
}

constexpr uint32_t kBlack = 0x000000, kGreen = 0x00AA00;

// The black pixels that no path of black pixels joins to the picture's edge.
std::vector<std::pair<int, int>> enclosedBlack(const RgbImage& image) {
  std::vector<bool> reached(image.pixels.size(), false);
  std::vector<std::pair<int, int>> todo;
  auto reach = [&](int x, int y) {
    if (x < 0 || x >= image.width || y < 0 || y >= image.height) return;
    size_t i = static_cast<size_t>(y) * image.width + x;
    if (reached[i] || image.pixels[i] != kBlack) return;
    reached[i] = true;
    todo.emplace_back(x, y);
  };
  for (int x = 0; x < image.width; ++x) {
    reach(x, 0);
    reach(x, image.height - 1);
  }
  for (int y = 0; y < image.height; ++y) {
    reach(0, y);
    reach(image.width - 1, y);
  }
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    reach(x - 1, y);
    reach(x + 1, y);
    reach(x, y - 1);
    reach(x, y + 1);
  }
  std::vector<std::pair<int, int>> enclosed;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      size_t i = static_cast<size_t>(y) * image.width + x;
      if (image.pixels[i] == kBlack && !reached[i]) enclosed.emplace_back(x, y);
    }
  }
  return enclosed;
}

// The pentagram with its tips at (160, 55), (210, 85), (195, 135), (125, 135) and
// (110, 85), solid green on black: every part of it filled, nothing beyond it.
TEST(StarScene, IsOneSolidGreenStarOnBlack) {
  HeadlessRun run("12:00:41.00", "1 snap star\n2 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  RgbImage star = run.snap("star");
  ASSERT_EQ(star.width, 320);
  ASSERT_EQ(star.height, 200);
  EXPECT_EQ(countColor(star, kGreen) + countColor(star, kBlack), 320 * 200)
      << "only green and black";

  // The green reaches the five tips and no further: a fill that got through the
  // outline would have spread over the black around it.
  int left = 320, top = 200, right = -1, bottom = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (star.at(x, y) != kGreen) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{110, 55, 210, 135}));
  // Nor into the five notches between the tips, just outside the inner pentagon.
  for (auto [x, y] : {std::pair{145, 80}, {175, 80}, {134, 108}, {186, 108}, {160, 120}})
    EXPECT_EQ(star.at(x, y), kBlack) << "notch at " << x << "," << y;

  // Solid: no black is left inside, neither a part the fills missed nor a pixel the
  // outline walls in. The two such pixels, near the ends of the lower tips, are
  // plotted green.
  // Compared by size: newer GCC warns of a null dereference inside the comparison of a
  // vector with an empty one.
  const std::vector<std::pair<int, int>> enclosed = enclosedBlack(star);
  EXPECT_EQ(enclosed.size(), 0u) << "black walled in, first at " << enclosed.front().first << ","
                                 << enclosed.front().second;
  EXPECT_EQ(star.at(127, 133), kGreen);
  EXPECT_EQ(star.at(194, 134), kGreen);
}

TEST(StarScene, TuneQueuesWholeAndLaterScenesPlayInBackground) {
  // 00:00:59.00 plays the star first and the triangle next.
  HeadlessRun run("00:00:59.00", "7 press a\n7.6 press b\n8.5 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;

  std::vector<SoundLine> lines = soundLines(run);
  ASSERT_GE(lines.size(), 30u);
  // 29 records back to back from the first boundary, 3120 periods, then silence.
  uint64_t next = 1;
  int tones = 0;
  for (size_t i = 0; i < 29; ++i) {
    EXPECT_EQ(lines[i].period, next) << i;
    next += static_cast<uint64_t>(lines[i].lengthPeriods);
    tones += lines[i].kind == "tone";
  }
  EXPECT_EQ(next, 3121u);
  EXPECT_EQ(tones, 15);  // fourteen notes and the rest
  EXPECT_EQ(lines[0].kind, "tone");
  EXPECT_EQ(lines[0].lengthPeriods, 174);
  EXPECT_EQ(lines[0].divisor, 1139);  // C of octave 4, 1047 Hz
  EXPECT_EQ(lines[1].kind, "gap");
  EXPECT_EQ(lines[1].lengthPeriods, 24);
  EXPECT_EQ(lines[29].kind, "silence");
  EXPECT_EQ(lines[29].period, 3121u);

  // The triangle's seven tones now queue at once: its pause starts straight away, so
  // the press at 7.6 s comes after it and is read, where in foreground it would fall
  // inside the pause and be lost.
  EXPECT_TRUE(run.traced(std::to_string(periodAt(7) + 1) + " sound tone 33 596"));
  EXPECT_TRUE(run.traced(std::to_string(periodAt(7.6)) + " read 98"));
}

TEST(StarScene, QuitDuringThePauseEndsAtOnceAndSilencesTheTune) {
  HeadlessRun run("12:00:41.00", "2 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_GE(run.trace.size(), 2u);
  std::string at = std::to_string(periodAt(2));
  EXPECT_EQ(run.trace[run.trace.size() - 2], at + " silence");
  EXPECT_EQ(run.trace.back(), at + " end 0 quit");
}

TEST(StarScene, AnEmptyPassAfterItLeavesThePictureAndIsSilent) {
  // 12:01:41.00 plays the star, then picks it again: the empty pass, then the triangle.
  HeadlessRun run("12:01:41.00",
                  "7 press a\n7.5 snap empty\n8 press b\n8.9 snap next\n9 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  EXPECT_TRUE(matchesGolden(run.snap("empty"), "StarScene-end"));
  EXPECT_TRUE(matchesGolden(run.snap("next"), "TriangleScene-end"));
  for (const SoundLine& line : soundLines(run)) {
    bool duringEmptyPass = line.period > periodAt(7) && line.period <= periodAt(8);
    EXPECT_FALSE(duringEmptyPass) << line.period << " " << line.kind;
  }
}

}  // namespace
}  // namespace keytoy
