// What a headless recording's sound.wav holds, against the records its trace names.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "e2e/support/headless_run.h"
#include "support/wav_reader.h"

namespace keytoy {
namespace {

constexpr double kSampleRateHz = 48000;
constexpr double kPeriodSeconds = 2048.0 / 1193182.0;

// Root mean square level, relative to full scale, of the samples between two times.
double rmsBetween(const std::vector<int16_t>& samples, double fromSeconds, double toSeconds) {
  size_t from = static_cast<size_t>(fromSeconds * kSampleRateHz);
  size_t to = std::min(samples.size(), static_cast<size_t>(toSeconds * kSampleRateHz));
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0.0;
}

double periodSeconds(int period) {
  return period * kPeriodSeconds;
}

TEST(SoundWav, TonesSoundWhereTheTraceSaysAndTheHighBeepsAreSilent) {
  // The boxes scene: 600 Hz then 400 Hz from period 1 to 133; after the second press
  // at 2 s, beep runs that alternate 2160 Hz with 32000 Hz, which must be silent.
  HeadlessRun run("12:00:01.00", "1 press a\n2 press b\n4 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_TRUE(run.traced("1 sound tone 66 1988"));
  ASSERT_TRUE(run.traced("133 silence"));
  ASSERT_TRUE(run.traced("1166 sound tone 3 552"));
  ASSERT_TRUE(run.traced("1169 sound tone 3 37"));
  std::vector<int16_t> samples = readWavSamples(run.dir.file("out/sound.wav"));
  // The whole run, to the quit at 4 s.
  EXPECT_NEAR(double(samples.size()) / kSampleRateHz, 4.0, 0.01);

  const double margin = 0.001;  // clear of each edge's band-limited ramp
  EXPECT_LT(rmsBetween(samples, 0, periodSeconds(1) - margin), 1e-4) << "before the first tone";
  double tone = rmsBetween(samples, periodSeconds(1) + margin, periodSeconds(133) - margin);
  EXPECT_NEAR(tone, 0.25, 0.02) << "a square wave a quarter of full scale";
  EXPECT_LT(rmsBetween(samples, periodSeconds(133) + 0.01, periodSeconds(582)), 1e-3)
      << "after the player went idle";
  // Each 2160 Hz record is loud, each 32000 Hz one silent.
  for (int k = 0; k < 5; ++k) {
    int start = 1166 + 6 * k;
    EXPECT_GT(rmsBetween(samples, periodSeconds(start) + margin, periodSeconds(start + 3) - margin),
              0.15)
        << k;
    EXPECT_LT(
        rmsBetween(samples, periodSeconds(start + 3) + margin, periodSeconds(start + 6) - margin),
        0.02)
        << k;
  }
}

// The volume changes the level and nothing else: the same records at the same periods,
// exact silence at 0, and half the level at 70 (70% squared).
TEST(SoundWav, VolumeScalesTheSoundAndKeepsTheTrace) {
  const char* const script = "1 press a\n2 press b\n4 press ctrl+alt+q\n";
  HeadlessRun full("12:00:01.00", script);
  HeadlessRun silent("12:00:01.00", script, {"--volume", "0"});
  HeadlessRun quieter("12:00:01.00", script, {"--volume=70"});
  ASSERT_EQ(silent.process.status, 0) << silent.process.err;
  ASSERT_EQ(quieter.process.status, 0) << quieter.process.err;
  EXPECT_EQ(silent.trace, full.trace);
  EXPECT_EQ(quieter.trace, full.trace);
  const std::vector<int16_t> loud = readWavSamples(full.dir.file("out/sound.wav"));
  const std::vector<int16_t> none = readWavSamples(silent.dir.file("out/sound.wav"));
  const std::vector<int16_t> half = readWavSamples(quieter.dir.file("out/sound.wav"));
  ASSERT_EQ(none.size(), loud.size());
  ASSERT_EQ(half.size(), loud.size());
  EXPECT_EQ(none, std::vector<int16_t>(loud.size(), 0));
  const double ratio = rmsBetween(half, periodSeconds(1), periodSeconds(133)) /
                       rmsBetween(loud, periodSeconds(1), periodSeconds(133));
  EXPECT_NEAR(ratio, 0.49, 0.01);
}

// The project's reader takes the canonical header on trust, as the writer lays it out;
// Python's own wave module reads the file as any player would, from its chunks, so a
// fault the writer and that reader share shows here.
TEST(SoundWav, AnIndependentReaderFindsTheFormatAndTheSamplesOfTheProjectsReader) {
  HeadlessRun run("12:00:01.00", "1 press a\n2 press b\n4 press ctrl+alt+q\n");
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  const std::string file = run.dir.file("out/sound.wav");
  const char* const program =
      "import sys, wave\n"
      "with wave.open(sys.argv[1], 'rb') as w:\n"
      "    print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype(),\n"
      "          w.getnframes())\n"
      "    print(w.readframes(w.getnframes()).hex())\n";
  ProcessResult python = runProcess("/usr/bin/env", {"python3", "-c", program, file});
  if (python.status == 127) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(python.status, 0) << python.err;
  std::istringstream out(python.out);
  int channels = 0;
  int sampleBytes = 0;
  int rateHz = 0;
  std::string compression;
  size_t frames = 0;
  std::string hex;
  out >> channels >> sampleBytes >> rateHz >> compression >> frames >> hex;
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(sampleBytes, 2);
  EXPECT_EQ(rateHz, 48000);
  EXPECT_EQ(compression, "NONE");
  ASSERT_EQ(hex.size(), frames * 4);
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    // Little-endian, as WAV always is.
    const auto low = static_cast<unsigned>(std::stoul(hex.substr(4 * i, 2), nullptr, 16));
    const auto high = static_cast<unsigned>(std::stoul(hex.substr(4 * i + 2, 2), nullptr, 16));
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  const std::vector<int16_t> ours = readWavSamples(file);
  ASSERT_EQ(samples.size(), ours.size());
  EXPECT_TRUE(samples == ours) << "the two readers find different samples";
  EXPECT_NEAR(double(frames) / kSampleRateHz, 4.0, 0.01);
}

}  // namespace
}  // namespace keytoy
