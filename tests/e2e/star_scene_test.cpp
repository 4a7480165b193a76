// The star scene's tune, the background mode it leaves behind, the quit key during its
// pause, and the empty pass that may follow it.
#include <gtest/gtest.h>

#include <sstream>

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

TEST(StarScene, TuneQueuesWholeAndLaterScenesPlayInBackground) {
  // 00:00:59.00 plays the star first and the triangle next.
  HeadlessRun run("00:00:59.00",
                  "1 snap star\n6.5 snap end\n7 press a\n7.6 press b\n8.5 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  EXPECT_TRUE(matchesGolden(run.snap("star"), "StarScene-star"));
  EXPECT_TRUE(matchesGolden(run.snap("end"), "StarScene-end"));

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
