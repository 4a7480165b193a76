// What the desktop's sound device gets, heard through SDL's disk driver, which writes
// exactly what the audio callback produced, paced in real time: for every scene played
// first by its clock, the sound the device got is the headless run's sound.wav, record
// for record, with no hole between records inside a tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"
#include "e2e/support/sound_stretches.h"
#include "e2e/support/x_session.h"
#include "platform/host.h"
#include "support/wav_reader.h"

namespace keytoy {
namespace {

// The disk driver writes in its device's format. SDL 2 takes the toy's own, 48 kHz mono
// floats; SDL 3 (under SDL 2's name on newer systems) is asked for the same, and may
// still open in stereo.
std::vector<std::string> diskDevice(const std::string& capture) {
  return {"SDL_DISKAUDIOFILE=" + capture, "SDL_AUDIO_CHANNELS=1", "SDL_AUDIO_FREQUENCY=48000",
          "SDL_AUDIO_FORMAT=F32"};
}

// The capture as mono samples. A device that opened in stereo holds the toy's mono
// stream twice over, each sample in both channels: one of them is the stream.
std::vector<float> floatsOf(const std::string& bytes) {
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  bool sounds = false, pairs = samples.size() % 2 == 0;
  for (size_t i = 0; pairs && i + 1 < samples.size(); i += 2) {
    pairs = samples[i] == samples[i + 1];
    sounds |= std::abs(samples[i]) > kQuietLevel;
  }
  if (!pairs || !sounds) return samples;
  std::vector<float> mono(samples.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = samples[2 * i];
  return mono;
}

struct SceneSound {
  const char* name;
  const char* clock;  // a time of day whose first scene is this one
  double seconds;     // how long it sounds before it waits for a key
};

// Every scene's sound up to its first key wait: foreground tunes of records from 3 to
// 198 periods, pauses between them, buzzes chopped by inaudible records, and the star's
// background tune.
const SceneSound kScenes[] = {
    {"BoxesScene", "12:00:01.00", 1.0},        {"SlidingBoxScene", "12:03:13.00", 1.0},
    {"GrowingDiscsScene", "12:03:52.00", 1.0}, {"FourBallsScene", "12:01:53.00", 2.0},
    {"RedFaceScene", "12:00:00.00", 1.0},      {"BlinkingFaceScene", "12:00:04.00", 2.5},
    {"ZigzagScene", "12:02:32.00", 1.0},       {"TriangleScene", "12:01:20.00", 1.0},
    {"StarScene", "12:00:41.00", 6.5},
};

void PrintTo(const SceneSound& scene, std::ostream* out) {
  *out << scene.name;
}

class DesktopSound : public XSessionTest, public ::testing::WithParamInterface<SceneSound> {};
using DesktopSoundLevel = XSessionTest;

TEST_P(DesktopSound, TheDeviceGetsTheHeadlessRecordsBackToBack) {
  const SceneSound& scene = GetParam();
  const std::string until = std::to_string(scene.seconds + 0.5);
  HeadlessRun headless(scene.clock, "", {"--until", until});
  ASSERT_EQ(headless.process.status, 0) << headless.process.err;
  const std::vector<Stretch> want =
      soundingStretches(floatSamples(readWavSamples(headless.dir.file("out/sound.wav"))));
  ASSERT_FALSE(want.empty());

  TempDir dir;
  const std::string capture = dir.file("device.f32");
  std::unique_ptr<Child> toy =
      startToy({"--window", "--clock", scene.clock}, "disk", diskDevice(capture));
  sleepMs(static_cast<int>((scene.seconds + 1.0) * 1000));
  toy->stop();
  const std::vector<Stretch> got = soundingStretches(floatsOf(readFile(capture)));

  // Where the device's stream starts differs from the headless run's by a fraction of
  // a sample, so each edge lands within a few samples; half a period is the most a
  // record may be off.
  ASSERT_EQ(got.size(), want.size())
      << "headless:" << describe(want) << "\ndevice:  " << describe(got);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].start, want[i].start, 0.5) << "stretch " << i << describe(got);
    EXPECT_NEAR(got[i].end, want[i].end, 0.5) << "stretch " << i << describe(got);
  }
}

// The level the command line gives is the level the device gets; the timing stays.
TEST_F(DesktopSoundLevel, VolumeScalesWhatTheDeviceGets) {
  struct Case {
    const char* volume;
    float peakRatio;  // against the default level: loudness goes with the square
  };
  auto peakAt = [this](const std::vector<std::string>& volumeArgs, std::vector<Stretch>& heard) {
    TempDir dir;
    const std::string capture = dir.file("device.f32");
    std::vector<std::string> args = {"--window", "--clock", "12:00:00.00"};
    args.insert(args.end(), volumeArgs.begin(), volumeArgs.end());
    std::unique_ptr<Child> toy = startToy(args, "disk", diskDevice(capture));
    sleepMs(1000);
    toy->stop();
    std::vector<float> samples = floatsOf(readFile(capture));
    heard = soundingStretches(samples);
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::abs(v));
    return peak;
  };
  std::vector<Stretch> full;
  const float fullPeak = peakAt({}, full);
  ASSERT_GT(fullPeak, 0.1f);
  ASSERT_FALSE(full.empty());
  const Case cases[] = {{"100", 1.0f}, {"50", 0.25f}, {"0", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    std::vector<Stretch> heard;
    const float peak = peakAt({"--volume", c.volume}, heard);
    EXPECT_NEAR(peak, fullPeak * c.peakRatio, 0.02f);
    if (c.peakRatio > 0) {
      ASSERT_EQ(heard.size(), full.size());
      EXPECT_NEAR(heard.back().end, full.back().end, 0.5);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, DesktopSound, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneSound>& scene) {
                           return std::string(scene.param.name);
                         });

}  // namespace
}  // namespace keytoy
