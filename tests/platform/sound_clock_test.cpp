#include "platform/sound_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "loop/scene_loop.h"
#include "platform/scan_codes.h"
#include "services/tone_player.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

constexpr uint64_t kLimit = kTimerHz / 4;
constexpr uint64_t kBuffer = kTimerHz / 200;  // a device buffer of 5 ms

// A device that plays in step with the monotonic clock, one buffer at a time, until
// it freezes.
uint64_t devicePosition(uint64_t monotonic, uint64_t freezeAt = kNoDeadline,
                        uint64_t bufferClocks = kBuffer) {
  return std::min(monotonic, freezeAt) / bufferClocks * bufferClocks;
}

TEST(SoundClock, FollowsAMovingDeviceAndNeverCallsItStalled) {
  SoundClock clock(true, kLimit);
  // Reads as often as a busy program makes them, and as seldom as a long wait does.
  for (uint64_t t = 0; t < 10 * kTimerHz; t += (t / kBuffer) % 3 == 0 ? kBuffer / 3 : kLimit) {
    ASSERT_EQ(clock.read(devicePosition(t), t), devicePosition(t)) << t;
    ASSERT_FALSE(clock.takeStall()) << t;
  }
  EXPECT_TRUE(clock.onDevice());
}

TEST(SoundClock, ADeviceThatStandsStillForTheLimitIsLeftForTheMonotonicClock) {
  SoundClock clock(true, kLimit);
  const uint64_t freeze = kTimerHz;
  uint64_t t = 0;
  for (; t < freeze + kLimit; t += kBuffer) {
    ASSERT_EQ(clock.read(devicePosition(t, freeze), t), devicePosition(t, freeze)) << t;
    ASSERT_FALSE(clock.takeStall()) << t;
  }
  // Stalled: the timeline runs on as if the device had played on since it stood still,
  // once and for all, whatever the device reports later.
  uint64_t stoodAt = devicePosition(freeze);
  uint64_t firstSeenStill = stoodAt;  // read at the moment the device got there
  EXPECT_EQ(clock.read(stoodAt, t), stoodAt + (t - firstSeenStill));
  EXPECT_TRUE(clock.takeStall());
  EXPECT_FALSE(clock.takeStall());
  EXPECT_FALSE(clock.onDevice());
  uint64_t later = t + 3 * kTimerHz;
  EXPECT_EQ(clock.read(devicePosition(later), later), stoodAt + (later - firstSeenStill));
  EXPECT_FALSE(clock.takeStall());
}

TEST(SoundClock, AStillDeviceThatNobodyWatchedGetsAFreshLimit) {
  // The program waited on the monotonic clock, or the whole process was stopped, while
  // the device played nothing new: it has not been seen to stall.
  SoundClock clock(true, kLimit);
  EXPECT_EQ(clock.read(1000, 0), 1000u);
  EXPECT_EQ(clock.read(1000, 3 * kLimit), 1000u);
  EXPECT_FALSE(clock.takeStall());
  EXPECT_EQ(clock.read(1000, 4 * kLimit - 1), 1000u);
  EXPECT_FALSE(clock.takeStall());
  EXPECT_EQ(clock.read(1000, 4 * kLimit), 1000u + kLimit);
  EXPECT_TRUE(clock.takeStall());
}

TEST(SoundClock, AGoneDeviceOrNoneRunsOnTheMonotonicClockSilently) {
  SoundClock gone(true, kLimit);
  EXPECT_EQ(gone.read(5000, 4000), 5000u);
  gone.deviceGone(6000, 4500);
  EXPECT_FALSE(gone.onDevice());
  EXPECT_EQ(gone.read(0, 10500), 12000u);
  EXPECT_FALSE(gone.takeStall());

  SoundClock none(false, kLimit);
  EXPECT_EQ(none.read(0, 0), 0u);
  EXPECT_EQ(none.read(0, 7 * kTimerHz), 7 * kTimerHz);
  EXPECT_FALSE(none.takeStall());
}

TEST(SoundClock, AWaitLooksAgainAtTheDeadlineOrWhenAStillDeviceWouldStall) {
  SoundClock clock(true, kLimit);
  clock.read(10000, 2000);
  struct Case {
    uint64_t deadline;
    uint64_t monotonic;
    uint64_t look;
  };
  const Case onDevice[] = {
      {10000 + kLimit / 2, 2000, 2000 + kLimit / 2},  // the deadline comes first
      {10000 + 10 * kLimit, 2000, 2000 + kLimit},     // the limit comes first
      {10000 + 10 * kLimit, 3000, 2000 + kLimit},
      {5000, 2000, 2000},  // already past
      {kNoDeadline, 2000, kNoDeadline},
  };
  for (const Case& c : onDevice)
    EXPECT_EQ(clock.nextLookClocks(c.deadline, c.monotonic), c.look) << c.deadline;

  SoundClock silent(false, kLimit);
  silent.read(0, 2000);
  EXPECT_EQ(silent.nextLookClocks(2000 + 10 * kLimit, 2000), 2000 + 10 * kLimit);
}

TEST(SoundClock, TheLimitIsAFewBuffersAndAtLeastAQuarterSecond) {
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 200), kTimerHz / 4);
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 5), 4 * (kTimerHz / 5));
}

// A fake whose sound timeline is an audio device read through the sound clock, as the
// desktop reads its device: the device plays in step with the monotonic clock until it
// freezes, without ever being reported gone. Its buffers are shorter than a player
// period, so that a foreground wait sees the last period of every record.
class DeviceSoundHost : public FakeHost {
 public:
  explicit DeviceSoundHost(uint64_t freezeAtClocks) : freezeAtClocks_(freezeAtClocks) {}

  uint64_t soundNowClocks() override {
    uint64_t position = devicePosition(now, freezeAtClocks_, kPlayerPeriodClocks / 2);
    uint64_t soundNow = sound_.read(position, now);
    if (sound_.takeStall()) message("sound is off: the sound device stopped playing");
    return soundNow;
  }
  void waitForSound(uint64_t deadlineSoundClocks) override {
    waitUntil(sound_.nextLookClocks(deadlineSoundClocks, now));
  }

 private:
  uint64_t freezeAtClocks_;
  SoundClock sound_{true, kLimit};
};

// Tones of two seconds each; the third call waits in the first, the fourth in the
// second.
void longTones() {
  installQuitKey();
  for (int i = 0; i < 4; ++i) playTone(440, 36.4f);
}

void pressQuitKeyAt(FakeHost& fake, uint64_t atClocks) {
  fake.keyAt(atClocks, kScanCtrl, true);
  fake.keyAt(atClocks, kScanAlt, true);
  fake.pressAt(atClocks, kScanQ);
  fake.keyAt(atClocks, kScanAlt, false);
  fake.keyAt(atClocks, kScanCtrl, false);
}

TEST(StalledSoundDevice, ATuneGoesOnInTimeAndTheQuitKeyEndsItAsWithAWorkingDevice) {
  const uint64_t quitAt = secondsToClocks(1.0);
  // Where a working device ends the run: the quit key's step boundary comes when the
  // third tone call returns, as the first tone plays its last period.
  DeviceSoundHost working(kNoDeadline);
  pressQuitKeyAt(working, quitAt);
  working.endAtClocks = secondsToClocks(30);
  RunResult workingResult = runOnFakeHost(working, longTones);
  ASSERT_EQ(workingResult.reason, EndReason::Quit);
  ASSERT_GT(working.now, quitAt);
  EXPECT_TRUE(working.messages.empty());

  for (double freezeSeconds : {0.0, 0.5, 0.99}) {
    SCOPED_TRACE(freezeSeconds);
    DeviceSoundHost stalled(secondsToClocks(freezeSeconds));
    pressQuitKeyAt(stalled, quitAt);
    stalled.endAtClocks = secondsToClocks(30);
    RunResult result = runOnFakeHost(stalled, longTones);
    EXPECT_EQ(result.reason, EndReason::Quit);
    EXPECT_GE(stalled.now + kPlayerPeriodClocks, working.now);
    EXPECT_LE(stalled.now, working.now + kLimit + kPlayerPeriodClocks);
    EXPECT_EQ(stalled.messages,
              std::vector<std::string>{"sound is off: the sound device stopped playing"});
  }
}

}  // namespace
}  // namespace keytoy
