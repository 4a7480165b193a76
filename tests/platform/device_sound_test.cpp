#include "platform/device_sound.h"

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

int64_t floorToPeriod(int64_t clocks) {
  const int64_t period = static_cast<int64_t>(kPlayerPeriodClocks);
  return (clocks >= 0 ? clocks : clocks - period + 1) / period * period;
}

uint64_t endClocks(const TimedSoundRecord& record) {
  return (record.startPeriod + record.lengthPeriods) * kPlayerPeriodClocks;
}

// What the scripted devices do, on the test's virtual monotonic clock.
struct DeviceScript {
  uint64_t bufferClocks = kBuffer;
  uint64_t jitterClocks = 0;  // how early or late a callback may come
  // Spells in which no device calls back: a stall, or a slow start when a device opens
  // just before one. [from, to) on the monotonic clock.
  struct Still {
    uint64_t fromClocks;
    uint64_t toClocks;
  };
  std::vector<Still> still;
  // No device opens in [from, until): the sound server is down.
  uint64_t failOpensFromClocks = 0;
  uint64_t failOpensUntilClocks = 0;
};

// A record as a device got it, and how far that device had rendered then.
struct Arrival {
  TimedSoundRecord record;
  uint64_t renderedClocks;
  int device;  // which of the devices opened, from 0
};

class ScriptedDevice final : public AudioDevice {
 public:
  // Opens at the program's clock, its report a lead behind, as the first callback
  // leaves it; callback k renders buffer k within the jitter of k buffers' time after
  // the open, and none comes in a still spell.
  ScriptedDevice(const DeviceScript& script, const uint64_t& now, uint64_t fromClocks, int number,
                 std::vector<Arrival>& arrivals)
      : script_(script), now_(now), number_(number), arrivals_(arrivals) {
    const uint64_t lead = SoundClock::leadFor(script.bufferClocks);
    reportedClocks_ = std::max(fromClocks, lead + script.bufferClocks) - lead;
    std::mt19937 random(7);
    std::uniform_int_distribution<uint64_t> offset(0, 2 * script.jitterClocks);
    uint64_t base = now, at = now;
    for (uint64_t k = 0; at < secondsToClocks(40); ++k) {
      uint64_t due = base + k * script.bufferClocks + offset(random);
      due -= std::min(due, script.jitterClocks);
      bool never = false;
      for (const DeviceScript::Still& s : script.still) {
        if (due >= s.fromClocks && due < s.toClocks) {
          never = s.toClocks == kNoDeadline;
          base += s.toClocks - due;
          due = s.toClocks;
        }
      }
      if (never) {
        if (callbacks_.empty()) callbacks_.push_back(now);
        break;
      }
      at = std::max(at, due);
      callbacks_.push_back(at);
    }
  }

  uint32_t id() const override { return static_cast<uint32_t>(number_ + 1); }
  uint64_t bufferClocks() const override { return script_.bufferClocks; }
  void queue(const TimedSoundRecord& record) override {
    arrivals_.push_back(Arrival{record, progress().renderedClocks, number_});
  }
  void silence(uint64_t) override {}
  void flush() override {}
  DeviceProgress progress() const override {
    auto next = std::upper_bound(callbacks_.begin(), callbacks_.end(), now_);
    const uint64_t done = static_cast<uint64_t>(next - callbacks_.begin());
    if (done == 0) return DeviceProgress{rendered(0), callbacks_.front()};
    return DeviceProgress{rendered(done - 1), *(next - 1)};
  }
  void restartAt(uint64_t programClocks) override {
    // As the desktop's device does: it goes on from where it stands, a lead and a
    // buffer behind the program, shifted by whole periods.
    const uint64_t behind = SoundClock::leadFor(script_.bufferClocks) + script_.bufferClocks;
    shiftClocks_ +=
        floorToPeriod(static_cast<int64_t>(programClocks) - static_cast<int64_t>(behind) -
                      static_cast<int64_t>(progress().renderedClocks));
  }

 private:
  uint64_t rendered(uint64_t buffers) const {
    const int64_t clocks =
        static_cast<int64_t>(reportedClocks_ + buffers * script_.bufferClocks) + shiftClocks_;
    return static_cast<uint64_t>(std::max<int64_t>(clocks, 0));
  }

  DeviceScript script_;
  const uint64_t& now_;
  int number_;
  std::vector<Arrival>& arrivals_;
  uint64_t reportedClocks_ = 0;
  int64_t shiftClocks_ = 0;
  std::vector<uint64_t> callbacks_;  // the monotonic clock of each callback
};

class ScriptedDevices final : public AudioDevices {
 public:
  ScriptedDevices(const DeviceScript& script, const uint64_t& now) : script_(script), now_(now) {}

  std::vector<Arrival> arrivals;
  std::vector<uint64_t> triedAt;  // the monotonic clock of every open tried
  int opened = 0;

  std::unique_ptr<AudioDevice> open(int, uint64_t fromClocks, std::string& error) override {
    triedAt.push_back(now_);
    if (now_ >= script_.failOpensFromClocks && now_ < script_.failOpensUntilClocks) {
      error = "no sound server";
      return nullptr;
    }
    return std::make_unique<ScriptedDevice>(script_, now_, fromClocks, opened++, arrivals);
  }
  bool close(std::unique_ptr<AudioDevice>) override { return true; }

 private:
  DeviceScript script_;
  const uint64_t& now_;
};

// A fake whose speaker is a device's sound, as the desktop's: the program's clock and
// its sound share the one timeline, `now` is the real time that passes, and the system
// may report the device gone at a given time.
class DeviceSoundHost : public FakeHost {
 public:
  explicit DeviceSoundHost(const DeviceScript& script, uint64_t removeAtClocks = kNoDeadline)
      : devices(script, now),
        sound_(
            devices, [this] { return now; }, kFullVolumePercent,
            [this](const std::string& text) { message(text); }),
        removeAtClocks_(removeAtClocks) {}

  ScriptedDevices devices;

  uint64_t soundNowClocks() override { return sound_.now(); }
  uint64_t nowClocks() override { return soundNowClocks(); }
  uint32_t timeOfDayCentiseconds() override {
    return centisecondsAfter(clockStartCentiseconds, nowClocks());
  }
  uint64_t clockStepClocks(uint32_t steps) override {
    return centisecondStepClocks(nowClocks(), steps);
  }
  void waitForSound(uint64_t deadlineClocks) override { waitUntil(deadlineClocks); }
  void waitUntil(uint64_t deadlineClocks) override {
    for (;;) {
      sound_.look();
      if (now >= removeAtClocks_) {
        sound_.removed(devices.opened);
        removeAtClocks_ = kNoDeadline;
      }
      if (sound_.reach(deadlineClocks)) return;
      const uint64_t look = std::min(sound_.nextLookClocks(deadlineClocks), removeAtClocks_);
      FakeHost::waitUntil(look);
      if (now < look || now >= endAtClocks || look == kNoDeadline) {
        sound_.catchUp();
        return;
      }
    }
  }
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override {
    sound_.queued(record);
    FakeHost::soundQueued(record, drawnBefore);
  }
  void soundSilenced(uint64_t atClocks) override {
    sound_.silenced(atClocks);
    FakeHost::soundSilenced(atClocks);
  }

 private:
  DeviceSound sound_;
  uint64_t removeAtClocks_;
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
  fake.keyAt(atClocks, kScanCtrl, KeyMotion::Down);
  fake.keyAt(atClocks, kScanAlt, KeyMotion::Down);
  fake.pressAt(atClocks, kScanQ);
  fake.keyAt(atClocks, kScanAlt, KeyMotion::Up);
  fake.keyAt(atClocks, kScanCtrl, KeyMotion::Up);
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

int lateArrivals(const std::vector<Arrival>& arrivals) {
  return static_cast<int>(std::count_if(arrivals.begin(), arrivals.end(), [](const Arrival& a) {
    return a.record.startPeriod * kPlayerPeriodClocks < a.renderedClocks;
  }));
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
    DeviceScript script;
    script.bufferClocks = uint64_t{c.bufferSamples} * kTimerHz / 48000;
    script.jitterClocks = uint64_t{c.jitterSamples} * kTimerHz / 48000;
    DeviceSoundHost device(script);
    pressKeysEverySecond(device);
    ASSERT_EQ(runOnFakeHost(device, everyScene).reason, EndReason::Quit);
    EXPECT_EQ(lateArrivals(device.devices.arrivals), 0);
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
  DeviceSoundHost working{DeviceScript{}};
  pressQuitKeyAt(working, quitAt);
  working.endAtClocks = secondsToClocks(30);
  RunResult workingResult = runOnFakeHost(working, longTones);
  ASSERT_EQ(workingResult.reason, EndReason::Quit);
  ASSERT_GT(working.now, quitAt);
  EXPECT_TRUE(working.messages.empty());

  for (double freezeSeconds : {0.3, 0.5, 0.99}) {
    SCOPED_TRACE(freezeSeconds);
    DeviceScript script;
    script.still = {{secondsToClocks(freezeSeconds), kNoDeadline}};
    DeviceSoundHost stalled(script);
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

TEST(StalledSoundDevice, TheToneSoundingWhenItMovesAgainIsHeardToItsEnd) {
  DeviceScript script;
  script.still = {{secondsToClocks(0.5), secondsToClocks(1.0)}};
  DeviceSoundHost host(script);
  pressQuitKeyAt(host, secondsToClocks(3.0));
  host.endAtClocks = secondsToClocks(30);
  ASSERT_EQ(runOnFakeHost(host, longTones).reason, EndReason::Quit);
  ASSERT_FALSE(host.records.empty());
  const TimedSoundRecord first = host.records.front();
  std::vector<Arrival> firstArrivals;
  for (const Arrival& a : host.devices.arrivals)
    if (a.record.startPeriod == first.startPeriod) firstArrivals.push_back(a);
  // Once at the start, and again when the device moved, part way into it.
  ASSERT_EQ(firstArrivals.size(), 2u);
  EXPECT_GE(firstArrivals[1].renderedClocks, secondsToClocks(1.0));
  EXPECT_LT(firstArrivals[1].renderedClocks, endClocks(first));
}

// A tone, a pause of four seconds, and a tone.
void tonesFourSecondsApart() {
  installQuitKey();
  playTone(440, 3.64f);
  pauseFor(4.0f);
  playTone(660, 3.64f);
  waitForKey();
}

TEST(RestingSoundDevice, ClosesInQuietAndReopensUnlessItWasSlowToStart) {
  struct Case {
    const char* name;
    DeviceScript script;
    size_t opens;
  };
  const Case cases[] = {
      {"working", {}, 2},
      {"slow to start", {kBuffer, 0, {{1, kTimerHz}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSoundHost host(c.script);
    pressQuitKeyAt(host, secondsToClocks(6.0));
    host.endAtClocks = secondsToClocks(30);
    ASSERT_EQ(runOnFakeHost(host, tonesFourSecondsApart).reason, EndReason::Quit);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.devices.triedAt.size(), c.opens);
    ASSERT_EQ(host.records.size(), 2u);
    const Arrival& last = host.devices.arrivals.back();
    EXPECT_EQ(describe(last.record), describe(host.records.back()));
    EXPECT_LE(last.renderedClocks, host.records.back().startPeriod * kPlayerPeriodClocks);
  }
}

// Six seconds of tones a fifth of a second long, one after the other, then the quit key.
void sixSecondTune() {
  installQuitKey();
  for (int i = 0; i < 30; ++i) playTone(static_cast<uint32_t>(300 + 20 * i), 3.64f);
  waitForKey();
}

TEST(TroubledSoundDevice, TheSoundComesBackAndTheTuneKeepsItsPace) {
  const std::string off = "sound is off: ";
  const std::string on = "sound is on again";
  struct Case {
    const char* name;
    DeviceScript script;
    uint64_t removeAtClocks;
    std::vector<std::string> lines;
    // The records that start this long after the trouble reach a device whole.
    uint64_t soundBackByClocks;
    size_t opensTried;
  };
  const uint64_t s = kTimerHz;
  const Case cases[] = {
      {"working", {}, kNoDeadline, {}, 0, 1},
      // A sound server that takes a second and a half to start its first stream.
      {"slow to start", {kBuffer, 0, {{1, 3 * s / 2}}}, kNoDeadline, {}, 3 * s / 2, 1},
      {"slow to start after two buffers",
       {kBuffer, 0, {{2 * kBuffer + 1, 3 * s / 2}}},
       kNoDeadline,
       {},
       3 * s / 2,
       1},
      {"never starting for long",
       {kBuffer, 0, {{1, 4 * s}}},
       kNoDeadline,
       {off + "the sound device does not start playing", on},
       4 * s,
       1},
      {"stalled for a second",
       {kBuffer, 0, {{s, 2 * s}}},
       kNoDeadline,
       {off + "the sound device stopped playing", on},
       2 * s,
       1},
      {"stalled with jitter",
       {kBuffer, kBuffer / 3, {{s, 2 * s}}},
       kNoDeadline,
       {off + "the sound device stopped playing", on},
       2 * s,
       1},
      // The next tone opens the device that took its place.
      {"gone and replaced", {}, s, {off + "the sound device went away", on}, s, 2},
      // The server comes back later: the first tone tries at once, the next try comes
      // three seconds after it, and no tone between tries again.
      {"gone until the server is back",
       {kBuffer, 0, {}, s, 5 * s / 2},
       s,
       {off + "the sound device went away", on},
       4 * s + s / 2,
       3},
      // One line when a stall ends in a removal.
      {"stalled, then gone",
       {kBuffer, 0, {{s, 5 * s / 2}}},
       2 * s,
       {off + "the sound device stopped playing", on},
       5 * s / 2,
       2},
      {"no device at all",
       {kBuffer, 0, {}, 0, kNoDeadline},
       kNoDeadline,
       {off + "no sound server"},
       kNoDeadline,
       2},
  };
  uint64_t workingEnd = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSoundHost host(c.script, c.removeAtClocks);
    pressQuitKeyAt(host, 7 * s);
    host.endAtClocks = 30 * s;
    ASSERT_EQ(runOnFakeHost(host, sixSecondTune).reason, EndReason::Quit);
    EXPECT_EQ(host.messages, c.lines);
    EXPECT_EQ(host.devices.triedAt.size(), c.opensTried);
    ASSERT_EQ(host.records.size(), 30u);
    // The tune keeps its pace through the trouble: it ends where it does with a working
    // device, give or take the time a stall takes to be seen.
    const uint64_t tuneEnd = endClocks(host.records.back());
    if (workingEnd == 0) workingEnd = tuneEnd;
    EXPECT_LE(tuneEnd, workingEnd + kLimit + kPlayerPeriodClocks);
    EXPECT_GE(tuneEnd + kPlayerPeriodClocks, workingEnd);
    // Once the trouble is over, each record reaches a device before it renders the
    // record's first sample, on the last device opened.
    for (const TimedSoundRecord& record : host.records) {
      if (c.soundBackByClocks == kNoDeadline ||
          record.startPeriod * kPlayerPeriodClocks < c.soundBackByClocks + kTimerHz / 5)
        continue;
      SCOPED_TRACE(describe(record));
      auto arrival = std::find_if(host.devices.arrivals.rbegin(), host.devices.arrivals.rend(),
                                  [&](const Arrival& a) {
                                    return a.record.startPeriod == record.startPeriod &&
                                           a.device == host.devices.opened - 1;
                                  });
      ASSERT_NE(arrival, host.devices.arrivals.rend());
      EXPECT_LE(arrival->renderedClocks, record.startPeriod * kPlayerPeriodClocks);
    }
  }
}

}  // namespace
}  // namespace keytoy
