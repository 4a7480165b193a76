#include "platform/sound_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keytoy {
namespace {

constexpr uint64_t kBuffer = kTimerHz / 200;  // a device buffer of 5 ms
const uint64_t kLimit = SoundClock::stallLimitFor(kBuffer);
const uint64_t kLead = SoundClock::leadFor(kBuffer);

// A device that calls back once a buffer, in step with the monotonic clock, from time 0
// until it freezes: each callback renders the next buffer.
DeviceProgress deviceAt(uint64_t monotonic, uint64_t freezeAt = kNoDeadline,
                        uint64_t bufferClocks = kBuffer) {
  uint64_t callbacks = std::min(monotonic, freezeAt) / bufferClocks;
  return DeviceProgress{(callbacks + 1) * bufferClocks, callbacks * bufferClocks};
}

TEST(SoundClock, AWaitEndsWithTheProgramAtItsDeadlineHoweverFarTheDeviceHasGone) {
  SoundClock clock(SoundFollows::Device, kBuffer);
  // The callback at 0 rendered the first buffer: the program may run a lead ahead of
  // that, and on with the monotonic clock for up to one more buffer.
  const DeviceProgress first{kBuffer, 0};
  const uint64_t deadline = kBuffer + kLead + kBuffer / 2;
  EXPECT_FALSE(clock.reach(deadline, first, kBuffer / 2 - 1));
  EXPECT_EQ(clock.now(first, kBuffer / 2 - 1), kBuffer);
  EXPECT_TRUE(clock.reach(deadline, first, kBuffer / 2));
  EXPECT_EQ(clock.now(first, kBuffer / 2), deadline);
  // A callback may take the device well past the deadline, yet a wait that ends there
  // leaves the program at it: what it decides there, it decides as on virtual time.
  SoundClock ahead(SoundFollows::Device, kBuffer);
  EXPECT_TRUE(ahead.reach(deadline, DeviceProgress{3 * kBuffer, 2 * kBuffer}, 2 * kBuffer));
  EXPECT_EQ(ahead.now(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 2 * kBuffer), deadline);
  // Between waits the program's now stands still, as virtual time does.
  EXPECT_EQ(ahead.now(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 2 * kBuffer + 100), deadline);
  // A wait that a key ends leaves it as far as the device lets it.
  ahead.catchUp(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 2 * kBuffer + 100);
  EXPECT_EQ(ahead.now(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 2 * kBuffer + 100),
            3 * kBuffer + kLead + 100);
  // A device that calls back late holds the program a buffer past its last report.
  ahead.catchUp(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 9 * kBuffer);
  EXPECT_EQ(ahead.now(DeviceProgress{3 * kBuffer, 2 * kBuffer}, 9 * kBuffer), 4 * kBuffer + kLead);
}

TEST(SoundClock, AProgramThatRanLongWithoutWaitingIsNeverBehindTheDevice) {
  SoundClock clock(SoundFollows::Device, kBuffer);
  const uint64_t t = 50 * kBuffer;
  EXPECT_EQ(clock.now(deviceAt(t), t), deviceAt(t).renderedClocks);
}

TEST(SoundClock, ADeviceThatStandsStillForTheLimitIsLeftForTheMonotonicClock) {
  SoundClock clock(SoundFollows::Device, kBuffer);
  const uint64_t freeze = kTimerHz;
  uint64_t t = 0;
  for (; t < freeze + kLimit; t += kBuffer) {
    clock.catchUp(deviceAt(t, freeze), t);
    ASSERT_FALSE(clock.takeStall()) << t;
  }
  // Stalled: the timeline runs on as if the device had played on since it stood still,
  // once and for all, whatever the device reports later.
  const uint64_t stoodAt = deviceAt(freeze).renderedClocks + kLead + kBuffer;
  const uint64_t firstSeenStill = deviceAt(freeze).atMonotonicClocks;
  clock.catchUp(deviceAt(t, freeze), t);
  EXPECT_TRUE(clock.takeStall());
  EXPECT_FALSE(clock.takeStall());
  EXPECT_FALSE(clock.onDevice());
  EXPECT_EQ(clock.now(deviceAt(t, freeze), t), stoodAt + (t - firstSeenStill));
  const uint64_t later = t + 3 * kTimerHz;
  clock.catchUp(deviceAt(later), later);
  EXPECT_EQ(clock.now(deviceAt(later), later), stoodAt + (later - firstSeenStill));
  EXPECT_FALSE(clock.takeStall());
}

TEST(SoundClock, AStillDeviceThatNobodyWatchedGetsAFreshLimit) {
  // The program waited on the monotonic clock, or the whole process was stopped, while
  // the device rendered nothing new: it has not been seen to stall.
  SoundClock clock(SoundFollows::Device, kBuffer);
  const DeviceProgress still{1000, 0};
  clock.catchUp(still, 0);
  clock.catchUp(still, 3 * kLimit);
  EXPECT_FALSE(clock.takeStall());
  clock.catchUp(still, 4 * kLimit - 1);
  EXPECT_FALSE(clock.takeStall());
  clock.catchUp(still, 4 * kLimit);
  EXPECT_TRUE(clock.takeStall());
}

TEST(SoundClock, AGoneDeviceOrNoneRunsOnTheMonotonicClockSilently) {
  SoundClock gone(SoundFollows::Device, kBuffer);
  const DeviceProgress last{5000, 4000};
  gone.catchUp(last, 4000);
  EXPECT_EQ(gone.now(last, 4000), 5000 + kLead);
  gone.deviceGone(last, 4000);
  EXPECT_FALSE(gone.onDevice());
  gone.catchUp(DeviceProgress{}, 10500);
  EXPECT_EQ(gone.now(DeviceProgress{}, 10500), 5000 + kLead + 6500);
  EXPECT_FALSE(gone.takeStall());

  SoundClock none(SoundFollows::MonotonicClock, 0);
  EXPECT_FALSE(none.reach(7 * kTimerHz, DeviceProgress{}, 7 * kTimerHz - 1));
  EXPECT_TRUE(none.reach(7 * kTimerHz, DeviceProgress{}, 7 * kTimerHz));
  EXPECT_EQ(none.now(DeviceProgress{}, 8 * kTimerHz), 7 * kTimerHz);
  EXPECT_FALSE(none.takeStall());
}

TEST(SoundClock, AWaitLooksAgainAtTheDeadlineOrWhenAStillDeviceWouldStall) {
  SoundClock clock(SoundFollows::Device, kBuffer);
  const DeviceProgress device{10000, 2000};
  clock.catchUp(device, 2000);
  const uint64_t reachable = 10000 + kLead;
  struct Case {
    uint64_t deadline;
    uint64_t monotonic;
    uint64_t look;
  };
  const Case onDevice[] = {
      {reachable + kLimit / 2, 2000, 2000 + kLimit / 2},  // the deadline comes first
      {reachable + 10 * kLimit, 2000, 2000 + kLimit},     // the limit comes first
      {reachable + 10 * kLimit, 3000, 2000 + kLimit},
      {5000, 2000, 2000},  // already past
      {kNoDeadline, 2000, kNoDeadline},
  };
  for (const Case& c : onDevice)
    EXPECT_EQ(clock.nextLookClocks(c.deadline, c.monotonic), c.look) << c.deadline;

  SoundClock silent(SoundFollows::MonotonicClock, 0);
  silent.catchUp(DeviceProgress{}, 2000);
  EXPECT_EQ(silent.nextLookClocks(2000 + 10 * kLimit, 2000), 2000 + 10 * kLimit);
}

TEST(SoundClock, TheLimitIsAFewBuffersAndAtLeastAQuarterSecond) {
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 200), kTimerHz / 4);
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 5), 4 * (kTimerHz / 5));
}

}  // namespace
}  // namespace keytoy
