// What a desktop's sound server gets from the toy when the server itself falters: a
// first stream that is slow to start, a server that crashes and is started again, one
// that hangs for a while. Heard as a user would hear it, through the monitor of the
// server's sink, and compared with the headless run's sound.wav.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sound_stretches.h"
#include "e2e/support/x_session.h"
#include "platform/host.h"
#include "support/wav_reader.h"

namespace keytoy {
namespace {

constexpr const char* kClock = "12:00:00.00";
// The scenes of that clock reach their key waits well before these, and their tunes
// last 96, 888, 132 and 132 periods. The third key comes less than 3 s after the second
// key's tune, before the toy lets its quiet device rest: its tune then meets the device
// that the second key opened, not one that wakes again (which a loaded machine, or SDL 3,
// wakes slowly, losing the tune's first periods).
const std::vector<double> kKeySeconds = {2.6, 6.0, 8.0};

std::vector<float> rawSamples(const std::string& path) {
  const std::string bytes = readFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return floatSamples(samples);
}

// The last tune of the headless run whose script presses a key at each of the key
// times: its stretches, from the first.
std::vector<Stretch> headlessTuneAfterKeys(const std::vector<double>& keySeconds) {
  std::string script;
  for (double at : keySeconds) script += std::to_string(at) + " press space\n";
  HeadlessRun headless(kClock, script, {"--until", std::to_string(keySeconds.back() + 3)});
  std::vector<Stretch> all =
      soundingStretches(floatSamples(readWavSamples(headless.dir.file("out/sound.wav"))));
  // The tune that the last key starts is what sounds after it. The stretches count from
  // the first tone, which sounds at the very start.
  const double keyPeriods =
      keySeconds.back() * static_cast<double>(kTimerHz) / static_cast<double>(kPlayerPeriodClocks);
  std::vector<Stretch> tune;
  for (const Stretch& s : all)
    if (s.start >= keyPeriods - 10) tune.push_back(s);
  return tune;
}

constexpr double kSamplesPerPeriod =
    kRecordingRateHz * static_cast<double>(kPlayerPeriodClocks) / static_cast<double>(kTimerHz);

// How far a recording has got, in samples.
size_t recordedSamples(const std::string& path) {
  return readFile(path).size() / 2;
}

// Waits until the recording holds the whole of the tune that first sounds after sample
// `from`: from its first sound, as far as the headless tune reaches, and a little quiet
// after. A loaded machine may press the key or start the tune late; a fixed wait would
// then cut the tune short and blame the toy.
bool tuneRecorded(const std::string& path, size_t from, const std::vector<Stretch>& headless) {
  const double span = headless.back().end - headless.front().start;
  return eventually(
      [&] {
        const std::vector<float> samples = rawSamples(path);
        for (size_t i = from; i < samples.size(); ++i)
          if (samples[i] > kQuietLevel || samples[i] < -kQuietLevel)
            return static_cast<double>(samples.size() - i) >= (span + 30) * kSamplesPerPeriod;
        return false;
      },
      10000);
}

// The stretches of the recording from the one that begins `count` from the end.
std::vector<Stretch> lastStretches(const std::vector<Stretch>& all, size_t count) {
  if (all.size() < count) return all;
  return std::vector<Stretch>(all.end() - static_cast<long>(count), all.end());
}

// The recording's last tune sounds as the headless one: the same stretches, each of the
// same length and as far from the tune's first as there, within half a period.
void expectSameTune(const std::vector<Stretch>& recorded, const std::vector<Stretch>& headless) {
  ASSERT_FALSE(headless.empty());
  const std::vector<Stretch> got = lastStretches(recorded, headless.size());
  ASSERT_EQ(got.size(), headless.size())
      << "headless:" << describe(headless) << "\nrecorded:" << describe(recorded);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start - got[0].start, headless[i].start - headless[0].start, 0.5)
        << "stretch " << i << "\nheadless:" << describe(headless) << "\nrecorded:" << describe(got);
    EXPECT_NEAR(got[i].length(), headless[i].length(), 0.5)
        << "stretch " << i << "\nheadless:" << describe(headless) << "\nrecorded:" << describe(got);
  }
}

int countOf(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// The toy said once, with this reason, that the sound is off, and once that it is on
// again, however the trouble went on in between.
void expectOneLineEachWay(const std::string& said, const std::string& offLine) {
  EXPECT_EQ(countOf(said, offLine), 1) << said;
  EXPECT_EQ(countOf(said, "sound is off"), 1) << said;
  EXPECT_EQ(countOf(said, "sound is on again"), 1) << said;
}

class PulseSound : public XSessionTest {
 protected:
  void SetUp() override {
    if (std::string missing = PulseServer::missingTools(); !missing.empty())
      GTEST_SKIP() << missing << " is needed (./test.sh installs pulseaudio-utils)";
    XSessionTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    ASSERT_TRUE(pulse_.start(why)) << why;
  }

  std::unique_ptr<Child> startToyOnServer() {
    started_ = std::chrono::steady_clock::now();
    return startToy({"--window", "--clock", kClock}, "pulseaudio", pulse_.clientEnvironment());
  }
  // Sleeps until this long after the toy's window was shown.
  void sleepUntil(double seconds) {
    const auto at = started_ + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    const auto now = std::chrono::steady_clock::now();
    if (at > now)
      sleepMs(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count()));
  }
  void pressKeyAt(double seconds) {
    sleepUntil(seconds);
    session_->keys("space");
  }

  // Presses the last key at this time, waits until the recording holds its whole tune,
  // `want`, then ends the toy and the recording; returns what sounded on the sink.
  std::vector<Stretch> lastKeyHeard(double seconds, const std::vector<Stretch>& want,
                                    std::unique_ptr<Child>& toy, std::unique_ptr<Child>& recorder,
                                    const std::string& sink) {
    sleepUntil(seconds);
    const size_t keyAt = recordedSamples(sink);
    session_->keys("space");
    EXPECT_TRUE(tuneRecorded(sink, keyAt, want)) << toyStderr();
    toy->stop();
    PulseServer::stopRecording(recorder);
    return soundingStretches(rawSamples(sink));
  }

  // Two keys' scenes played on the server while its sink is recorded, with `meanwhile`
  // done this long into the first key's tune; returns what sounded on the sink once the
  // second key's tune, `want`, has been heard to its end.
  std::vector<Stretch> twoKeysHeard(double meanwhileAfterSeconds,
                                    const std::function<void()>& meanwhile,
                                    const std::vector<Stretch>& want) {
    const std::string sink = dir_.file("sink.raw");
    std::unique_ptr<Child> recorder = pulse_.record(sink);
    std::unique_ptr<Child> toy = startToyOnServer();
    pressKeyAt(kKeySeconds[0]);
    if (meanwhile) {
      sleepUntil(kKeySeconds[0] + meanwhileAfterSeconds);
      meanwhile();
    }
    return lastKeyHeard(kKeySeconds[1], want, toy, recorder, sink);
  }

  PulseServer pulse_;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(PulseSound, AServerSlowToStartItsFirstStreamCostsNoTuneAfterIt) {
  const std::vector<Stretch> want = headlessTuneAfterKeys({kKeySeconds[0], kKeySeconds[1]});
  const std::vector<Stretch> heard = twoKeysHeard(0, nullptr, want);
  EXPECT_EQ(countOf(toyStderr(), "sound is off"), 0) << toyStderr();
  expectSameTune(heard, want);
}

// Only the toy's own device going takes its sound away: another output that comes and
// goes mid-tune changes nothing that is heard.
TEST_F(PulseSound, AnotherOutputComingAndGoingCostsNothing) {
  const std::vector<Stretch> want = headlessTuneAfterKeys({kKeySeconds[0], kKeySeconds[1]});
  const std::vector<Stretch> heard =
      twoKeysHeard(0.4, [&] { EXPECT_TRUE(pulse_.addAndRemoveAnotherOutput()); }, want);
  EXPECT_EQ(countOf(toyStderr(), "sound is off"), 0) << toyStderr();
  expectSameTune(heard, want);
}

TEST_F(PulseSound, TheSoundComesBackWhenACrashedServerIsStartedAgain) {
  const std::vector<double>& keys = kKeySeconds;
  const std::vector<Stretch> want = headlessTuneAfterKeys(keys);
  std::unique_ptr<Child> toy = startToyOnServer();
  pressKeyAt(keys[0]);
  // Part way into the second scene's tune.
  sleepUntil(keys[0] + 0.6);
  pulse_.kill();
  ASSERT_TRUE(eventually([&] { return countOf(toyStderr(), "sound is off") > 0; }, 5000))
      << toyStderr();
  std::string why;
  ASSERT_TRUE(pulse_.start(why)) << why;
  const std::string sink = dir_.file("sink.raw");
  std::unique_ptr<Child> recorder = pulse_.record(sink);
  // The first tone after the server is back opens a device on it, which the new server
  // starts slowly; the tune after that is heard whole.
  pressKeyAt(keys[1]);
  const std::vector<Stretch> heard = lastKeyHeard(keys[2], want, toy, recorder, sink);
  expectOneLineEachWay(toyStderr(), "sound is off: the sound device went away");
  expectSameTune(heard, want);
}

TEST_F(PulseSound, TheSoundComesBackWhenAHungServerMovesAgain) {
  const std::vector<Stretch> want = headlessTuneAfterKeys({kKeySeconds[0], kKeySeconds[1]});
  const std::vector<Stretch> heard = twoKeysHeard(
      0.6,
      [&] {
        pulse_.freeze();
        sleepMs(1500);
        pulse_.resume();
      },
      want);
  expectOneLineEachWay(toyStderr(), "sound is off: the sound device stopped playing");
  expectSameTune(heard, want);
}

}  // namespace
}  // namespace keytoy
