#include "services/tone_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "services/machine.h"
#include "services/screen.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

// The sound timeline's now at each of the given moments of a run.
struct ReturnTimes {
  std::vector<uint64_t> clocks;
  void note() { clocks.push_back(host().soundNowClocks()); }
};

constexpr uint64_t periods(uint64_t count) {
  return count * kPlayerPeriodClocks;
}

TEST(TonePlayer, DurationsBecomeWholePeriods) {
  struct Case {
    float ticks;
    uint16_t periods;
  };
  for (Case c :
       {Case{0.1f, 3}, Case{0.5f, 16}, Case{1, 33}, Case{2, 66}, Case{4.5f, 148}, Case{6, 198}}) {
    FakeHost fake;
    ASSERT_EQ(runOnFakeHost(fake, [&] { playTone(1000, c.ticks); }).status, 0);
    ASSERT_EQ(fake.records.size(), 1u) << c.ticks;
    EXPECT_EQ(fake.records[0].lengthPeriods, c.periods) << c.ticks;
    EXPECT_EQ(fake.records[0].startPeriod, 1u) << "an idle player starts at the next boundary";
    EXPECT_EQ(fake.records[0].kind, SoundKind::Tone);
  }
}

TEST(TonePlayer, Divisors) {
  // 1193180 / Hz rounded down. At 41, 57, 82 and 121 Hz the timer's own 1193182 would
  // give one more.
  const std::pair<int, uint16_t> cases[] = {
      {2160, 552}, {32000, 37}, {37, 32248}, {32767, 36},         {41, 29101},
      {57, 20932}, {82, 14550}, {121, 9860}, {0, kSilentDivisor},
  };
  for (auto [hz, divisor] : cases) EXPECT_EQ(toneDivisor(hz), divisor) << hz << " Hz";
}

TEST(TonePlayer, FrequencyZeroIsSilenceAndThirtySevenSounds) {
  FakeHost fake;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            playTone(0, 1);
                            playTone(37, 1);
                          })
                .status,
            0);
  ASSERT_EQ(fake.records.size(), 2u);
  EXPECT_EQ(fake.records[0].lengthPeriods, 33);
  EXPECT_EQ(fake.records[0].divisor, kSilentDivisor);
  EXPECT_EQ(fake.records[0].kind, SoundKind::Tone);
  EXPECT_EQ(fake.records[1].divisor, 32248);
}

TEST(TonePlayer, RejectedArgumentsEndTheRunWithNothingQueued) {
  struct Case {
    int frequency;
    float ticks;
  };
  for (Case c : {Case{36, 1}, Case{1, 1}, Case{-1, 1}, Case{440, -1}, Case{440, 65535.5f},
                 Case{440, NAN}, Case{32768, 1}, Case{-32769, 1}}) {
    FakeHost fake;
    EXPECT_EQ(runOnFakeHost(fake, [&] { playTone(c.frequency, c.ticks); }).status, 1)
        << c.frequency << " Hz, " << c.ticks << " Ticks";
    EXPECT_TRUE(fake.records.empty());
  }
}

TEST(TonePlayer, ZeroDurationSilencesAtOnceWhateverTheFrequency) {
  FakeHost fake;
  ReturnTimes returns;
  FakeRun kept(fake);
  ASSERT_EQ(kept.run([&] {
                  for (int i = 0; i < 3; ++i) playTone(1000, 1);
                  playTone(5, 0);
                  returns.note();
                })
                .status,
            0);
  // The third tone waited until the first entered its last period.
  EXPECT_EQ(fake.silences, std::vector<uint64_t>{periods(33)});
  EXPECT_EQ(returns.clocks, std::vector<uint64_t>{periods(33)});
  EXPECT_EQ(machine().tonePlayer.count, 0);
  EXPECT_EQ(nextStartPeriod(periods(33)), 34u) << "the next tone starts on an idle player";
}

TEST(TonePlayer, TooShortToSoundReturnsAtOnce) {
  FakeHost fake;
  ReturnTimes returns;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            for (int i = 0; i < 3; ++i) playTone(1000, 1);
                            playTone(440, 0.02f);
                            returns.note();
                          })
                .status,
            0);
  EXPECT_EQ(fake.records.size(), 3u);
  EXPECT_TRUE(fake.silences.empty());
  EXPECT_EQ(returns.clocks, std::vector<uint64_t>{periods(33)});
}

TEST(TonePlayer, ForegroundStaysTwoTonesAhead) {
  // Each wait sleeps straight to the boundary it needs, not a period at a time.
  FakeHost fake;
  ReturnTimes returns;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            for (int i = 0; i < 5; ++i) {
                              playTone(1000, 1);
                              returns.note();
                            }
                          })
                .status,
            0);
  // Tone k returns as tone k - 2 enters its last period; tone 1 sounds in periods 1..33.
  EXPECT_EQ(returns.clocks, (std::vector<uint64_t>{0, 0, periods(33), periods(66), periods(99)}));
  ASSERT_EQ(fake.records.size(), 5u);
  for (size_t i = 0; i < fake.records.size(); ++i) {
    EXPECT_EQ(fake.records[i].startPeriod, 1 + 33 * i) << "records follow with no gap";
  }
  EXPECT_EQ(fake.waitDeadlines, (std::vector<uint64_t>{periods(33), periods(66), periods(99)}));
}

TEST(TonePlayer, BackgroundReturnsAtOnceUntilTheQueueIsFull) {
  FakeHost fake;
  ReturnTimes returns;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            setPlayMode(PlayMode::Background);
                            for (int i = 0; i < 40; ++i) {
                              playTone(1000, 1);
                              returns.note();
                            }
                          })
                .status,
            0);
  std::vector<uint64_t> expected(38, 0);
  // The 39th waits for the first to start sounding, the 40th for the second.
  expected.push_back(periods(1));
  expected.push_back(periods(34));
  EXPECT_EQ(returns.clocks, expected);
  EXPECT_EQ(fake.records.back().startPeriod, 1u + 39 * 33);
}

TEST(TonePlayer, BeepRunReturnTimes) {
  struct Case {
    PlayMode mode;
    int count;
    uint64_t returnPeriod;
  };
  // A run of n beeps is 2n records of 3 periods from period 1 on. In foreground the call
  // returns 7 periods before the buzz ends; in background a run of 20 does not fit the
  // queue and returns as the second record starts, 117 periods before the end.
  for (Case c : {Case{PlayMode::Foreground, 5, 24}, Case{PlayMode::Foreground, 20, 114},
                 Case{PlayMode::Background, 5, 0}, Case{PlayMode::Background, 20, 4}}) {
    FakeHost fake;
    ReturnTimes returns;
    ASSERT_EQ(runOnFakeHost(fake,
                            [&] {
                              setPlayMode(c.mode);
                              beepRun(2160, c.count);
                              returns.note();
                            })
                  .status,
              0);
    ASSERT_EQ(fake.records.size(), static_cast<size_t>(2 * c.count));
    for (size_t i = 0; i < fake.records.size(); ++i) {
      EXPECT_EQ(fake.records[i].startPeriod, 1 + 3 * i);
      EXPECT_EQ(fake.records[i].lengthPeriods, 3);
      EXPECT_EQ(fake.records[i].divisor, i % 2 == 0 ? 552 : 37);
    }
    EXPECT_EQ(returns.clocks, std::vector<uint64_t>{periods(c.returnPeriod)})
        << c.count << (c.mode == PlayMode::Foreground ? " foreground" : " background");
  }
}

// The foreground wait holds while two tones are pending or the sounding record, tone or
// gap, has two periods left; pending gaps are no tones.
TEST(TonePlayer, TheForegroundWaitCountsPendingTonesButNotGaps) {
  struct Case {
    const char* name;
    std::vector<SoundKind> records;  // of 3 periods each, from period 1 on
    uint64_t fromPeriod;
    uint64_t returnPeriod;
  };
  const SoundKind tone = SoundKind::Tone, gap = SoundKind::Gap;
  const Case cases[] = {
      {"two tones pending, until the first is in its last period", {tone, gap, tone}, 0, 3},
      {"three tones, until the second is in its last period", {tone, tone, tone}, 0, 6},
      {"a gap with periods left keeps it waiting", {tone, gap, tone}, 4, 6},
      {"one tone and two gaps pending, nothing sounding yet", {tone, gap, gap}, 0, 0},
      {"the last record in its last period", {tone, gap, tone}, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost fake;
    uint64_t returnedAt = 0;
    ASSERT_EQ(runOnFakeHost(fake,
                            [&] {
                              setPlayMode(PlayMode::Background);
                              for (SoundKind kind : c.records) queueSound(kind, 2, 552);
                              waitForHost(periods(c.fromPeriod));
                              waitWhileBusy();
                              returnedAt = host().soundNowClocks();
                            })
                  .status,
              0);
    EXPECT_EQ(returnedAt, periods(c.returnPeriod));
  }
}

// Gaps take their places in the queue as tones do.
TEST(TonePlayer, GapsFillTheQueueToo) {
  FakeHost fake;
  uint64_t returnedAt = kNoDeadline;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            for (int i = 0; i < kSoundQueueRecords; ++i) {
                              queueSound(i % 2 == 0 ? SoundKind::Tone : SoundKind::Gap, 2, 552);
                            }
                            queueSound(SoundKind::Gap, 2, kSilentDivisor);
                            returnedAt = host().soundNowClocks();
                          })
                .status,
            0);
  EXPECT_EQ(returnedAt, periods(1)) << "the 39th waits for the first to start sounding";
}

TEST(TonePlayer, TheNextRecordFollowsTheLastOrStartsAfterNow) {
  FakeHost fake;
  FakeRun kept(fake);
  ASSERT_EQ(kept.run([] {
                  setPlayMode(PlayMode::Background);
                  queueSound(SoundKind::Tone, 2, 552);            // periods 1..3
                  queueSound(SoundKind::Gap, 2, kSilentDivisor);  // periods 4..6
                  queueSound(SoundKind::Tone, 2, 552);            // periods 7..9
                })
                .status,
            0);
  EXPECT_EQ(nextStartPeriod(periods(5) + 7), 10u);
  advancePlayer(periods(7));
  EXPECT_EQ(machine().tonePlayer.count, 1);
  EXPECT_EQ(nextStartPeriod(periods(12)), 13u);
}

// What was drawn before a tone comes with it, in the colours it would be shown in, so
// that a host that has to start its sound device first can show it before it does.
TEST(TonePlayer, WhatWasDrawnBeforeAToneComesWithTheTone) {
  struct WatchingHost : FakeHost {
    std::vector<uint8_t> pixelAtEachTone;
    std::vector<uint8_t> backgroundAtEachTone;
    void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override {
      pixelAtEachTone.push_back(drawnBefore.pixels[kScreenWidth * 100 + 160]);
      backgroundAtEachTone.push_back(drawnBefore.colors[0]);
      FakeHost::soundQueued(record, drawnBefore);
    }
  } fake;
  ASSERT_EQ(runOnFakeHost(fake,
                          [&] {
                            setScreenMode();
                            setPlayMode(PlayMode::Background);
                            setColors(1, 0);
                            plotPoint(at(160, 100), 3);
                            playTone(600, 2);
                            setColors(4, 0);
                            plotPoint(at(160, 100), 2);
                            playTone(400, 2);
                          })
                .status,
            0);
  EXPECT_EQ(fake.pixelAtEachTone, (std::vector<uint8_t>{3, 2}));
  EXPECT_EQ(fake.backgroundAtEachTone, (std::vector<uint8_t>{1, 4}));
}

}  // namespace
}  // namespace keytoy
