#include "services/music.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "services/machine.h"
#include "services/tone_player.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

std::vector<uint64_t> gReturnClocks;

void noteReturn() {
  gReturnClocks.push_back(host().soundNowClocks());
}

RunResult play(FakeRun& kept, const std::string& text) {
  gReturnClocks.clear();
  return kept.run([&text] {
    playMusic(text);
    noteReturn();
  });
}
RunResult play(FakeHost& fake, const std::string& text) {
  FakeRun kept(fake);
  return play(kept, text);
}

constexpr uint64_t periods(uint64_t count) {
  return count * kPlayerPeriodClocks;
}

// The divisors the notes must get, written out: 1193180 / Hz rounded down.
constexpr uint16_t kC0 = 18356;      // 65 Hz
constexpr uint16_t kA2 = 2711;       // 440 Hz
constexpr uint16_t kC3 = 2281;       // 523 Hz
constexpr uint16_t kC4 = 1139;       // 1047 Hz
constexpr uint16_t kCSharp4 = 1075;  // 1109 Hz
constexpr uint16_t kD4 = 1015;       // 1175 Hz
constexpr uint16_t kE4 = 904;        // 1319 Hz
constexpr uint16_t kF4 = 854;        // 1397 Hz
constexpr uint16_t kG4 = 760;        // 1568 Hz
constexpr uint16_t kGSharp4 = 718;   // 1661 Hz
constexpr uint16_t kA4 = 677;        // 1760 Hz
constexpr uint16_t kC5 = 570;        // 2093 Hz
constexpr uint16_t kC6 = 285;        // 4186 Hz
constexpr uint16_t kB6 = 150;        // 7902 Hz
// Octave 0 E is the one note whose divisor tells 1193180 from the timer's 1193182.
constexpr uint16_t kE0 = 14550;  // 82 Hz

// A record as the tests write it, without its start period.
struct Sound {
  SoundKind kind;
  uint16_t lengthPeriods;
  uint16_t divisor;
  bool operator==(const Sound&) const = default;
};
Sound tone(uint16_t lengthPeriods, uint16_t divisor) {
  return {SoundKind::Tone, lengthPeriods, divisor};
}
Sound gap(uint16_t lengthPeriods) {
  return {SoundKind::Gap, lengthPeriods, kSilentDivisor};
}
Sound rest(uint16_t lengthPeriods) {
  return {SoundKind::Tone, lengthPeriods, kSilentDivisor};
}

[[maybe_unused]] void PrintTo(const Sound& s, std::ostream* os) {
  *os << (s.kind == SoundKind::Tone ? "tone " : "gap ") << s.lengthPeriods << "p /" << s.divisor;
}

std::vector<Sound> sounds(const FakeHost& fake) {
  std::vector<Sound> out;
  for (const TimedSoundRecord& r : fake.records)
    out.push_back({r.kind, r.lengthPeriods, r.divisor});
  return out;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Music, StringsMakeRecords) {
  // At the initial tempo 120 and length 4 a note is 200 units: normal articulation sounds
  // 175 of them (262 periods) and leaves a gap of 25 (37 periods).
  struct Case {
    std::string text;
    std::vector<Sound> expected;
  };
  const std::vector<Case> cases = {
      {"C", {tone(262, kC4), gap(37)}},
      {"c", {tone(262, kC4), gap(37)}},
      {"ML C", {tone(300, kC4)}},
      {"MS C", {tone(225, kC4), gap(75)}},
      {"m l m n c", {tone(262, kC4), gap(37)}},
      {"O2A", {tone(262, kA2), gap(37)}},
      {"o 2 a", {tone(262, kA2), gap(37)}},
      {"O+2A", {tone(262, kA2), gap(37)}},
      {"\tO2\t;A;", {tone(262, kA2), gap(37)}},
      {"N34", {tone(262, kA2), gap(37)}},
      {"O6 N34", {tone(262, kA2), gap(37)}},
      {"N1", {tone(262, kC0), gap(37)}},
      {"N84", {tone(262, kB6), gap(37)}},
      {"A-", {tone(262, kGSharp4), gap(37)}},
      {"G#", {tone(262, kGSharp4), gap(37)}},
      {"G+", {tone(262, kGSharp4), gap(37)}},
      {"D-;", {tone(262, kCSharp4), gap(37)}},
      {"O0 < C", {tone(262, kC0), gap(37)}},
      {"O0 E", {tone(262, kE0), gap(37)}},
      {"O6 > C", {tone(262, kC6), gap(37)}},
      {"< C > > C", {tone(262, kC3), gap(37), tone(262, kC5), gap(37)}},
      {"C8", {tone(130, kC4), gap(18)}},
      {"C8;", {tone(130, kC4), gap(18)}},
      {"C0", {tone(262, kC4), gap(37)}},
      {"C 1 6", {tone(64, kC4), gap(9)}},
      {"C64", {tone(15, kC4), gap(1)}},  // the shortest length, after a note
      {"C1", {tone(1050, kC4), gap(150)}},
      {"L16 C", {tone(64, kC4), gap(9)}},
      {"C4.", {tone(393, kC4), gap(55)}},
      {"C . .", {tone(459, kC4), gap(64)}},
      {"T255 L64 C", {tone(6, kC4)}},  // its gap of 0 units is not queued
      {"MS T255 L64 C", {tone(4, kC4), gap(1)}},
      {"T32 L1 ML C", {tone(4500, kC4)}},
      {"P4", {rest(300)}},
      {"P4.", {rest(450)}},
      {"P64", {rest(18)}},
      {"P0", {}},
      {"P0..", {}},
      {"N0", {rest(300)}},
      {"N0.", {rest(450)}},
      {"", {}},
      {"T000000000000120 C", {tone(262, kC4), gap(37)}},
      // Dots add less and less, so however many there are, the note stays finite.
      {"ML C" + std::string(100000, '.'), {tone(595, kC4)}},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    const std::string shown = c.text.substr(0, 40);
    ASSERT_EQ(play(fake, c.text).status, 0) << shown;
    EXPECT_EQ(sounds(fake), c.expected) << shown;
  }
}

TEST(Music, RejectedStringsEndTheRun) {
  // clang-format off
  const std::vector<std::string> cases = {
      "B#", "C-", "E#", "F-", "E+", "C#-", "C65", "C100",
      "O7", "O-1", "O", "O+", "O 4-", "L0", "L65", "L", "L-0016 C", "L4+",
      "T31", "T256", "T120-", "P65", "P-1", "P", "N85", "N-1", "N",
      "M", "MX", "M4", "M;", "=", "X", "XA$;", "=5;", "H", ";", "C;;", "C;4", "C;.",
      ".", "+", "-", "C\n", std::string("C\0D", 3), "O" + std::string(1000, '9'),
      "T" + std::string(5000, '9'), "L" + std::string(30, '9') + "4",
  };
  // clang-format on
  for (const std::string& text : cases) {
    FakeHost fake;
    EXPECT_EQ(play(fake, text).status, 1) << text.substr(0, 40);
  }
}

TEST(Music, TheProgramsTuneReturnsAtOnceAndPlaysInBackground) {
  FakeHost fake;
  FakeRun kept(fake);
  ASSERT_EQ(play(kept, "MB O4 L6 MN CCGGAAG. P8 FFEEDDC.").status, 0);
  std::vector<Sound> expected;
  auto phrase = [&](const char* notes) {
    for (const char* n = notes; *n; ++n) {
      // The pitches of octave 4 the tune uses.
      uint16_t divisor = *n == 'C'   ? kC4
                         : *n == 'D' ? kD4
                         : *n == 'E' ? kE4
                         : *n == 'F' ? kF4
                         : *n == 'G' ? kG4
                                     : kA4;
      bool dotted = n[1] == '\0';
      expected.push_back(tone(dotted ? 261 : 174, divisor));
      expected.push_back(gap(dotted ? 36 : 24));
    }
  };
  phrase("CCGGAAG");
  expected.push_back(rest(150));
  phrase("FFEEDDC");
  EXPECT_EQ(sounds(fake), expected);
  ASSERT_EQ(fake.records.size(), 29u);
  uint64_t next = 1;
  for (const TimedSoundRecord& r : fake.records) {
    EXPECT_EQ(r.startPeriod, next);
    next = r.startPeriod + r.lengthPeriods;
  }
  EXPECT_EQ(next - 1, 3120u);
  EXPECT_EQ(gReturnClocks, std::vector<uint64_t>{0});
  EXPECT_EQ(machine().tonePlayer.mode, PlayMode::Background);
}

TEST(Music, ReturnTimes) {
  struct Case {
    std::string text;
    uint64_t returnPeriod;
  };
  // Short notes, one record each, 7 periods long from period 1 on.
  const std::string forty = "ML T255 L64 " + repeated("C", 40);
  const std::vector<Case> cases = {
      {"C", 0},  // one tone pending and nothing sounding: not busy
      // C sounds in periods 1..262 and leaves a gap to 299; D's last period is 561.
      {"CDE", 561},
      {"MB CDE", 0},
      {"CDE MB", 0},
      // The 39th record waits for the first to start and the 40th for the second ...
      {"MB " + forty, 8},
      // ... and in foreground the end waits until the 39th is in its last period.
      {forty, 273},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    ASSERT_EQ(play(fake, c.text).status, 0) << c.text;
    EXPECT_EQ(gReturnClocks, std::vector<uint64_t>{periods(c.returnPeriod)}) << c.text;
  }
}

TEST(Music, SettingsAndModeLastIntoLaterCalls) {
  FakeHost fake;
  FakeRun kept(fake);
  ASSERT_EQ(kept.run(+[] {
                  gReturnClocks.clear();
                  playMusic("O2 L8 T60 MS MB");
                  playMusic("A");
                  for (int i = 0; i < 5; ++i) {
                    playTone(1000, 1);
                    noteReturn();
                  }
                })
                .status,
            0);
  // A at octave 2, length 8, tempo 60: 200 units, staccato.
  EXPECT_EQ(sounds(fake).front(), tone(225, kA2));
  EXPECT_EQ(sounds(fake)[1], gap(75));
  EXPECT_EQ(gReturnClocks, std::vector<uint64_t>(5, 0)) << "background tones do not wait";
  EXPECT_EQ(machine().music.octave, 2);
  EXPECT_EQ(machine().music.defaultLength, 8);
  EXPECT_EQ(machine().music.tempo, 60);
  EXPECT_EQ(machine().music.articulation, Articulation::Staccato);
}

TEST(Music, ForegroundAgainAfterMF) {
  FakeHost fake;
  ASSERT_EQ(runOnFakeHost(
                fake,
                +[] {
                  gReturnClocks.clear();
                  playMusic("MB");
                  playMusic("MF");
                  for (int i = 0; i < 3; ++i) {
                    playTone(1000, 1);
                    noteReturn();
                  }
                })
                .status,
            0);
  EXPECT_EQ(gReturnClocks, (std::vector<uint64_t>{0, 0, periods(33)}));
}

TEST(Music, ArbitraryStringsOnlyPlayOrFail) {
  // Run under the sanitizers, this catches reads past the end and runaway loops.
  const std::string alphabet = "ABCDEFGabgNnOoLlTtPpMm<>#+-.;0123456789 \tX=$\n";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int i = 0; i < 400; ++i) {
    std::string text;
    size_t length = next() % 24;
    for (size_t k = 0; k < length; ++k) {
      text += next() % 50 == 0 ? '\0' : alphabet[next() % alphabet.size()];
    }
    FakeHost fake;
    int status = play(fake, text).status;
    EXPECT_TRUE(status == 0 || status == 1) << text;
    EXPECT_FALSE(fake.waitedForever) << text;
  }
}

}  // namespace
}  // namespace keytoy
