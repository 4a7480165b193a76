// The headless sound.wav of a timeline far longer than the renderer holds at once.
#include "platform/headless/sound_recording.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/process.h"
#include "support/wav_reader.h"

namespace keytoy {
namespace {

constexpr uint32_t kRateHz = 48000;

// The root mean square level, full scale 1.0, of the periods [from, to), leaving out a
// millisecond at either end for the edges' band-limited ramps.
double rmsOfPeriods(const std::vector<int16_t>& samples, uint64_t from, uint64_t to) {
  const uint64_t margin = kRateHz / 1000;
  const uint64_t first = from * kPlayerPeriodClocks * kRateHz / kTimerHz + margin;
  const uint64_t last = to * kPlayerPeriodClocks * kRateHz / kTimerHz - margin;
  double sum = 0.0;
  for (uint64_t n = first; n < last; ++n) {
    const double v = samples[n];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(last - first)) / 32768.0;
}

// 150 tones with gaps between them, all queued at once, then a silence that cuts a tone
// and drops the one queued behind it, then one more tone: the renderer must get them in
// step with the rendering, and each pending record before the silence that drops it.
TEST(SoundRecording, EveryToneOfALongTimelineSoundsWhereItsRecordSays) {
  const std::string path = testing::TempDir() + "sound_recording_test.wav";
  std::remove(path.c_str());
  SoundRecording recording(kRateHz, kFullVolumePercent);
  ASSERT_TRUE(recording.open(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)));
  const uint16_t divisor = 552;
  const uint64_t rounds = 150;
  for (uint64_t i = 0; i < rounds; ++i) {
    recording.queued({1 + 12 * i, SoundKind::Tone, 6, divisor});
    recording.queued({7 + 12 * i, SoundKind::Gap, 6, divisor});
  }
  const uint64_t cutStart = 1 + 12 * rounds;
  recording.queued({cutStart, SoundKind::Tone, 100, divisor});
  recording.queued({cutStart + 100, SoundKind::Tone, 100, divisor});
  ASSERT_TRUE(recording.reached((cutStart + 50) * kPlayerPeriodClocks));
  recording.silenced((cutStart + 50) * kPlayerPeriodClocks);
  const uint64_t lastStart = cutStart + 200;
  recording.queued({lastStart, SoundKind::Tone, 20, divisor});
  const uint64_t endPeriod = lastStart + 40;
  ASSERT_TRUE(recording.finish(endPeriod * kPlayerPeriodClocks));

  const std::vector<int16_t> samples = readWavSamples(path);
  std::remove(path.c_str());
  ASSERT_EQ(samples.size(), (endPeriod * kPlayerPeriodClocks * kRateHz + kTimerHz - 1) / kTimerHz);

  // A square wave of a quarter of full scale has that RMS level.
  for (uint64_t i = 0; i < rounds; ++i) {
    EXPECT_NEAR(rmsOfPeriods(samples, 1 + 12 * i, 7 + 12 * i), 0.25, 0.01) << "tone " << i;
    EXPECT_LT(rmsOfPeriods(samples, 7 + 12 * i, 13 + 12 * i), 1e-4) << "gap " << i;
  }
  EXPECT_NEAR(rmsOfPeriods(samples, cutStart, cutStart + 50), 0.25, 0.01) << "before the cut";
  EXPECT_LT(rmsOfPeriods(samples, cutStart + 50, lastStart), 1e-4) << "after the cut";
  EXPECT_NEAR(rmsOfPeriods(samples, lastStart, lastStart + 20), 0.25, 0.01) << "after silence";
  EXPECT_LT(rmsOfPeriods(samples, lastStart + 20, endPeriod), 1e-4) << "at the end";
}

}  // namespace
}  // namespace keytoy
