// The speaker renderer held to the quality targets its benchmark reports, on signals
// short enough for every test run.
#include "support/speaker_quality.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace keytoy {
namespace {

constexpr uint32_t kRateHz = 48000;
// 2^14 samples, a third of a second, give bins of 2.9 Hz: fine enough to part every
// alias of these tones from the harmonics.
constexpr size_t kAnalysedSamples = size_t{1} << 14;

TEST(SpeakerQuality, AliasesStayEightyDecibelsBelowTheHarmonics) {
  struct Case {
    uint16_t divisor;
    SampleFormat format;
  };
  for (const Case& c : {Case{552, SampleFormat::Float}, Case{552, SampleFormat::Int16},
                        Case{200, SampleFormat::Float}, Case{60, SampleFormat::Float}}) {
    const std::vector<double> samples =
        renderSteadyTone(c.divisor, kAnalysedSamples, c.format, kRateHz);
    EXPECT_LE(aliasLevelDb(samples, toneHz(c.divisor), kRateHz), -80.0)
        << c.divisor << (c.format == SampleFormat::Int16 ? " int16" : " float");
  }
  // The measure itself is not blind: a tone that is only sampled aliases loudly.
  const std::vector<double> plain = sampledSquareTone(552, kAnalysedSamples, kRateHz);
  EXPECT_GT(aliasLevelDb(plain, toneHz(552), kRateHz), -30.0);
}

TEST(SpeakerQuality, RecordBoundariesLandWithinAQuarterSampleAtEveryPhase) {
  const EdgeTiming timing = recordBoundaryTiming(kRateHz);
  EXPECT_EQ(timing.phasesCovered, 256);
  EXPECT_LE(timing.worstErrorSamples, 0.25);
}

TEST(SpeakerQuality, UltrasonicRecordsRenderSilent) {
  EXPECT_EQ(ultrasonicPeak(kRateHz), 0.0);
}

}  // namespace
}  // namespace keytoy
