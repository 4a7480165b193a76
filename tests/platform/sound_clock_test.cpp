#include "platform/sound_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "loop/scene_loop.h"
#include "platform/scan_codes.h"
#include "platform/time_of_day.h"
#include "scenes/scenes.h"
#include "services/pacing.h"
#include "services/tone_player.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

constexpr uint64_t kBuffer = kTimerHz / 200;  // a device buffer of 5 ms
constexpr uint8_t kScanSpaceBar = 0x39;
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
  SoundClock clock(true, kBuffer);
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
  SoundClock ahead(true, kBuffer);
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
  SoundClock clock(true, kBuffer);
  const uint64_t t = 50 * kBuffer;
  EXPECT_EQ(clock.now(deviceAt(t), t), deviceAt(t).renderedClocks);
}

TEST(SoundClock, ADeviceThatStandsStillForTheLimitIsLeftForTheMonotonicClock) {
  SoundClock clock(true, kBuffer);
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
  SoundClock clock(true, kBuffer);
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
  SoundClock gone(true, kBuffer);
  const DeviceProgress last{5000, 4000};
  gone.catchUp(last, 4000);
  EXPECT_EQ(gone.now(last, 4000), 5000 + kLead);
  gone.deviceGone(last, 4000);
  EXPECT_FALSE(gone.onDevice());
  gone.catchUp(DeviceProgress{}, 10500);
  EXPECT_EQ(gone.now(DeviceProgress{}, 10500), 5000 + kLead + 6500);
  EXPECT_FALSE(gone.takeStall());

  SoundClock none(false, 0);
  EXPECT_FALSE(none.reach(7 * kTimerHz, DeviceProgress{}, 7 * kTimerHz - 1));
  EXPECT_TRUE(none.reach(7 * kTimerHz, DeviceProgress{}, 7 * kTimerHz));
  EXPECT_EQ(none.now(DeviceProgress{}, 8 * kTimerHz), 7 * kTimerHz);
  EXPECT_FALSE(none.takeStall());
}

TEST(SoundClock, AWaitLooksAgainAtTheDeadlineOrWhenAStillDeviceWouldStall) {
  SoundClock clock(true, kBuffer);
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

  SoundClock silent(false, 0);
  silent.catchUp(DeviceProgress{}, 2000);
  EXPECT_EQ(silent.nextLookClocks(2000 + 10 * kLimit, 2000), 2000 + 10 * kLimit);
}

TEST(SoundClock, TheLimitIsAFewBuffersAndAtLeastAQuarterSecond) {
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 200), kTimerHz / 4);
  EXPECT_EQ(SoundClock::stallLimitFor(kTimerHz / 5), 4 * (kTimerHz / 5));
}

// A fake whose sound timeline is an audio device read through the sound clock, as the
// desktop reads its device: the device opens with the first record, as the desktop's
// does, and calls back once a buffer, each callback a little early or late, in step with
// the monotonic clock until it freezes, without ever being reported gone. It notes every
// record that reached it after its first sample had been rendered.
class DeviceSoundHost : public FakeHost {
 public:
  DeviceSoundHost(uint64_t bufferClocks, uint64_t freezeAtClocks, uint64_t jitterClocks = 0)
      : bufferClocks_(bufferClocks), freezeAtClocks_(freezeAtClocks), jitterClocks_(jitterClocks) {}

  int lateRecords = 0;

  // As on the desktop, the program's clock and its sound share the one timeline, and
  // `now` is the real time that passes.
  uint64_t soundNowClocks() override {
    uint64_t soundNow = sound_.now(device(), now);
    noteStall();
    return soundNow;
  }
  uint64_t nowClocks() override { return soundNowClocks(); }
  uint32_t timeOfDayCentiseconds() override {
    return centisecondsAfter(clockStartCentiseconds, nowClocks());
  }
  uint64_t clockStepClocks(uint32_t steps) override {
    return centisecondStepClocks(nowClocks(), steps);
  }
  void waitForSound(uint64_t deadlineClocks) override { waitUntil(deadlineClocks); }
  void waitUntil(uint64_t deadlineClocks) override {
    while (!sound_.reach(deadlineClocks, device(), now)) {
      noteStall();
      uint64_t look = sound_.nextLookClocks(deadlineClocks, now);
      FakeHost::waitUntil(look);
      if (now < look || now >= endAtClocks || look == kNoDeadline) {
        sound_.catchUp(device(), now);
        break;
      }
    }
    noteStall();
  }
  void soundQueued(const TimedSoundRecord& record) override {
    if (callbacks_.empty()) open(soundNowClocks());
    if (record.startPeriod * kPlayerPeriodClocks < device().renderedClocks) ++lateRecords;
    FakeHost::soundQueued(record);
  }

 private:
  // The device starts at the program's now, its report a lead behind, as the first
  // callback leaves it; callback k renders buffer k within the jitter of k buffers'
  // time after the open, and never before the one before it.
  void open(uint64_t fromClocks) {
    const uint64_t lead = SoundClock::leadFor(bufferClocks_);
    startClocks_ = std::max(fromClocks, lead + bufferClocks_);
    reportedClocks_ = startClocks_ - lead;
    sound_ = SoundClock(true, bufferClocks_, startClocks_, now);
    std::mt19937 random(7);
    std::uniform_int_distribution<uint64_t> offset(0, 2 * jitterClocks_);
    uint64_t at = now;
    for (uint64_t k = 0; at < secondsToClocks(40); ++k) {
      uint64_t due = now + k * bufferClocks_ + offset(random);
      at = std::max(at, due - std::min(due, jitterClocks_));
      callbacks_.push_back(at);
    }
  }
  DeviceProgress device() const {
    if (callbacks_.empty()) return DeviceProgress{};
    uint64_t t = std::min(now, freezeAtClocks_);
    auto next = std::upper_bound(callbacks_.begin(), callbacks_.end(), t);
    uint64_t done = static_cast<uint64_t>(next - callbacks_.begin());
    if (done == 0) return DeviceProgress{reportedClocks_, callbacks_.front()};
    return DeviceProgress{reportedClocks_ + (done - 1) * bufferClocks_, *(next - 1)};
  }
  void noteStall() {
    if (sound_.takeStall()) message("sound is off: the sound device stopped playing");
  }

  uint64_t bufferClocks_;
  uint64_t freezeAtClocks_;
  uint64_t jitterClocks_;
  uint64_t startClocks_ = 0;
  uint64_t reportedClocks_ = 0;
  std::vector<uint64_t> callbacks_;  // the monotonic clock of each callback
  SoundClock sound_{false, 0};
};

// Every scene once after a first key, with a key a second for the scenes that wait for
// one, then the quit key.
void everyScene() {
  installQuitKey();
  waitForKey();
  for (auto* scene : {BoxesScene, GrowingDiscsScene, ZigzagScene, TriangleScene, RedFaceScene,
                      BlinkingFaceScene, SlidingBoxScene, FourBallsScene, StarScene}) {
    scene();
    waitForKey();
  }
}

void pressQuitKeyAt(FakeHost& fake, uint64_t atClocks) {
  fake.keyAt(atClocks, kScanCtrl, true);
  fake.keyAt(atClocks, kScanAlt, true);
  fake.pressAt(atClocks, kScanQ);
  fake.keyAt(atClocks, kScanAlt, false);
  fake.keyAt(atClocks, kScanCtrl, false);
}

void pressKeysEverySecond(FakeHost& fake) {
  for (int second = 1; second < 30; ++second) fake.pressAt(secondsToClocks(second), kScanSpaceBar);
  pressQuitKeyAt(fake, secondsToClocks(30.5));
  fake.endAtClocks = secondsToClocks(35);
}

std::string describe(const TimedSoundRecord& r) {
  return std::to_string(r.startPeriod) + " " + std::to_string(r.lengthPeriods) + " " +
         std::to_string(r.divisor);
}

TEST(BufferedSoundDevice, EveryScenePlaysItsRecordsAsOnVirtualTimeWhateverTheBuffer) {
  FakeHost exact;
  pressKeysEverySecond(exact);
  ASSERT_EQ(runOnFakeHost(exact, everyScene).reason, EndReason::Quit);
  ASSERT_GT(exact.records.size(), 200u);

  struct Case {
    uint32_t bufferSamples;  // at 48 kHz
    uint32_t jitterSamples;  // how early or late a callback may come
  };
  const Case cases[] = {{64, 0}, {256, 0}, {512, 0}, {512, 128}, {1024, 200}, {4096, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bufferSamples) + " samples, jitter " +
                 std::to_string(c.jitterSamples));
    const uint64_t buffer = uint64_t{c.bufferSamples} * kTimerHz / 48000;
    const uint64_t jitter = uint64_t{c.jitterSamples} * kTimerHz / 48000;
    DeviceSoundHost device(buffer, kNoDeadline, jitter);
    pressKeysEverySecond(device);
    ASSERT_EQ(runOnFakeHost(device, everyScene).reason, EndReason::Quit);
    EXPECT_EQ(device.lateRecords, 0);
    EXPECT_TRUE(device.messages.empty());
    ASSERT_EQ(device.records.size(), exact.records.size());
    for (size_t i = 0; i < exact.records.size(); ++i) {
      const TimedSoundRecord& want = exact.records[i];
      const TimedSoundRecord& got = device.records[i];
      ASSERT_EQ(got.lengthPeriods, want.lengthPeriods) << "record " << i;
      ASSERT_EQ(got.divisor, want.divisor) << "record " << i;
      // Callbacks that come early or late move where a key falls on the device's
      // timeline, and with it what follows the key; a record that follows another
      // still follows it back to back.
      if (c.jitterSamples == 0) {
        ASSERT_EQ(describe(got), describe(want)) << "record " << i;
      } else if (i > 0) {
        const TimedSoundRecord& before = exact.records[i - 1];
        if (want.startPeriod == before.startPeriod + before.lengthPeriods) {
          ASSERT_EQ(got.startPeriod, device.records[i - 1].startPeriod + before.lengthPeriods)
              << "a hole before record " << i;
        }
      }
    }
    EXPECT_EQ(device.silences.size(), exact.silences.size());
  }
}

// Tones of two seconds each; the third call waits in the first, the fourth in the
// second.
void longTones() {
  installQuitKey();
  for (int i = 0; i < 4; ++i) playTone(440, 36.4f);
}

TEST(StalledSoundDevice, ATuneGoesOnInTimeAndTheQuitKeyEndsItAsWithAWorkingDevice) {
  const uint64_t quitAt = secondsToClocks(1.0);
  // Where a working device ends the run: the quit key's step boundary comes when the
  // third tone call returns, as the first tone plays its last period.
  DeviceSoundHost working(kBuffer, kNoDeadline);
  pressQuitKeyAt(working, quitAt);
  working.endAtClocks = secondsToClocks(30);
  RunResult workingResult = runOnFakeHost(working, longTones);
  ASSERT_EQ(workingResult.reason, EndReason::Quit);
  ASSERT_GT(working.now, quitAt);
  EXPECT_TRUE(working.messages.empty());

  for (double freezeSeconds : {0.0, 0.5, 0.99}) {
    SCOPED_TRACE(freezeSeconds);
    DeviceSoundHost stalled(kBuffer, secondsToClocks(freezeSeconds));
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
