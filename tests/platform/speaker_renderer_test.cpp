#include "platform/audio/speaker_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "support/speaker_quality.h"

namespace keytoy {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr double kPi = 3.14159265358979323846;

TimedSoundRecord tone(uint64_t startPeriod, uint16_t lengthPeriods, uint16_t divisor) {
  return {startPeriod, SoundKind::Tone, lengthPeriods, divisor};
}

double sampleAt(uint64_t clocks) {
  return static_cast<double>(clocks) * kRateHz / static_cast<double>(kTimerHz);
}

std::vector<float> renderFloat(SpeakerRenderer& renderer, size_t count) {
  std::vector<float> out(count);
  renderer.render(out.data(), count);
  return out;
}

TEST(SpeakerRenderer, SilentTimelinesRenderExactZeros) {
  const std::vector<std::vector<TimedSoundRecord>> timelines = {
      {},
      {{0, SoundKind::Gap, 100, 1193}},
      {tone(0, 100, 18)},  // the silence divisor
      {tone(0, 100, 37)},  // 32 kHz
      {tone(0, 100, 59)},  // 20.2 kHz, just above the audible limit
      {tone(0, 100, 0)},
      {tone(0, 0, 1193)},
  };
  for (size_t i = 0; i < timelines.size(); ++i) {
    SpeakerRenderer asFloat;
    SpeakerRenderer asInt16;
    for (const TimedSoundRecord& record : timelines[i]) {
      asFloat.add(record);
      asInt16.add(record);
    }
    std::vector<int16_t> samples(kRateHz);
    asInt16.render(samples.data(), samples.size());
    EXPECT_EQ(renderFloat(asFloat, kRateHz), std::vector<float>(kRateHz, 0.0f)) << i;
    EXPECT_EQ(samples, std::vector<int16_t>(kRateHz, 0)) << i;
  }
}

TEST(SpeakerRenderer, ToneHasItsPitchAndFundamentalLevel) {
  for (uint16_t divisor : {60, 552, 1193, 4000}) {
    SpeakerRenderer renderer;
    renderer.add(tone(0, 2000, divisor));
    const std::vector<float> y = renderFloat(renderer, 3 * kRateHz);
    const double f0 = static_cast<double>(kTimerHz) / divisor;

    // The pitch from the first and last rising zero crossing of the last two seconds.
    std::optional<double> first;
    double last = 0.0;
    int cycles = -1;
    for (size_t n = kRateHz; n + 1 < y.size(); ++n) {
      if (y[n] < 0.0f && y[n + 1] >= 0.0f) {
        last = static_cast<double>(n) + static_cast<double>(y[n] / (y[n] - y[n + 1]));
        if (!first) first = last;
        ++cycles;
      }
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(cycles * kRateHz / (last - *first), f0, f0 * 1e-4) << divisor;

    // The fundamental's amplitude from a Hann-windowed DFT at f0 over one second.
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t n = 0; n < kRateHz; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(n) / kRateHz);
      const double phase = 2.0 * kPi * f0 * static_cast<double>(n) / kRateHz;
      const auto v = static_cast<double>(y[kRateHz + n]);
      re += w * v * std::cos(phase);
      im -= w * v * std::sin(phase);
      windowSum += w;
    }
    const double amplitude = 2.0 * std::hypot(re, im) / windowSum;
    const double expected = 4.0 / kPi * static_cast<double>(kSpeakerAmplitude);
    // The band-limiting is flat up to the highest audible tone (divisor 60, 19.9 kHz).
    EXPECT_NEAR(20.0 * std::log10(amplitude / expected), 0.0, 0.1) << divisor;
  }
}

// Every kind of level change lands at its exact timer clock, whatever its sub-sample
// phase: a tone leaving rest, returning to rest, a record handing over to the next
// mid-swing, and a silence cutting a tone.
TEST(SpeakerRenderer, EdgesLandAtTheirExactClocks) {
  struct Case {
    const char* name;
    std::vector<TimedSoundRecord> records;
    std::optional<uint64_t> silenceAtClocks;
    uint64_t edgeClocks;
  };
  const std::vector<Case> cases = {
      {"start", {tone(4, 10, 65535)}, {}, 4 * kPlayerPeriodClocks},
      {"start", {tone(9, 10, 65535)}, {}, 9 * kPlayerPeriodClocks},
      {"end", {tone(4, 3, 65535)}, {}, 7 * kPlayerPeriodClocks},
      {"end", {tone(4, 6, 65535)}, {}, 10 * kPlayerPeriodClocks},
      // Low half of 5000 from 2500 clocks on, then the next record's high half.
      {"handover", {tone(4, 2, 5000), tone(6, 10, 65535)}, {}, 6 * kPlayerPeriodClocks},
      {"silence", {tone(4, 30, 65535)}, 20011, 20011},
      {"silence", {tone(4, 30, 65535)}, 27000, 27000},
  };
  for (const Case& c : cases) {
    SpeakerRenderer renderer;
    for (const TimedSoundRecord& record : c.records) renderer.add(record);
    if (c.silenceAtClocks) renderer.silence(*c.silenceAtClocks);
    const std::vector<float> y = renderFloat(renderer, 2000);
    const double expected = sampleAt(c.edgeClocks);
    EXPECT_NEAR(measureEdge(y, expected), expected, 0.25) << c.name << " " << c.edgeClocks;
  }
}

TEST(SpeakerRenderer, SilenceEndsTheToneAndDropsLaterRecords) {
  SpeakerRenderer renderer;
  renderer.add(tone(0, 10, 552));
  renderer.add(tone(10, 100, 1193));
  const uint64_t cutClocks = 15000;
  renderer.silence(cutClocks);
  const std::vector<float> y = renderFloat(renderer, kRateHz);
  const auto cut = static_cast<size_t>(sampleAt(cutClocks));
  float before = 0.0f;
  float after = 0.0f;
  for (size_t n = cut - 200; n < cut - 16; ++n) before = std::max(before, std::fabs(y[n]));
  for (size_t n = cut + 16; n < y.size(); ++n) after = std::max(after, std::fabs(y[n]));
  EXPECT_GT(before, 0.9f * kSpeakerAmplitude);
  // Past the cut's band-limited ramp the speaker is back at rest, exactly.
  EXPECT_EQ(after, 0.0f);
}

// The output is the speaker's level itself: away from every edge's ramp it is exactly
// +A, -A or rest, however long it holds. Short records of a low tone, back to back,
// never reach their first half-cycle's end, so the speaker stays high from the first
// record's start to the last one's end, and hands over from record to record untouched.
TEST(SpeakerRenderer, SpeakerHoldsItsLevelAcrossBackToBackRecords) {
  const uint16_t lowest = 32248;  // 37 Hz: a half-cycle lasts 7.9 periods
  const uint64_t firstPeriod = 1;
  const uint64_t records = 200;  // 600 periods, a second
  std::vector<TimedSoundRecord> timeline;
  for (uint64_t i = 0; i < records; ++i) timeline.push_back(tone(firstPeriod + 3 * i, 3, lowest));
  const std::vector<float> y = renderRecords(timeline, 2 * kRateHz, kRateHz);
  const auto start = static_cast<size_t>(sampleAt(firstPeriod * kPlayerPeriodClocks));
  const auto end = static_cast<size_t>(sampleAt((firstPeriod + 3 * records) * kPlayerPeriodClocks));
  const std::vector<float> held(y.begin() + start + 16, y.begin() + end - 16);
  const std::vector<float> after(y.begin() + end + 16, y.end());
  EXPECT_EQ(held, std::vector<float>(held.size(), kSpeakerAmplitude));
  EXPECT_EQ(after, std::vector<float>(after.size(), 0.0f));
}

// The volume scales the level and nothing else: 0 is exact silence, 50 a quarter of the
// level, and every edge stays where it was.
TEST(SpeakerRenderer, VolumeScalesTheLevelAndKeepsTheEdges) {
  const std::vector<TimedSoundRecord> timeline = {tone(1, 33, 552), tone(34, 33, 1193)};
  auto render = [&](int volumePercent) {
    SpeakerRenderer renderer;
    renderer.setVolumePercent(volumePercent);
    for (const TimedSoundRecord& r : timeline) renderer.add(r);
    return renderFloat(renderer, 9600);
  };
  const std::vector<float> full = render(kFullVolumePercent);
  EXPECT_EQ(render(0), std::vector<float>(full.size(), 0.0f));
  const std::vector<float> half = render(50);
  float peak = 0.0f;
  for (size_t i = 0; i < full.size(); ++i) {
    ASSERT_NEAR(half[i], 0.25f * full[i], 1e-6f) << i;
    peak = std::max(peak, std::fabs(full[i]));
  }
  EXPECT_GT(peak, kSpeakerAmplitude);  // the band-limited edges ring past the level
}

TEST(SpeakerRenderer, ToneArrivingAfterItsStartSoundsFromTheRenderedPosition) {
  SpeakerRenderer renderer;
  const std::vector<float> before = renderFloat(renderer, 1000);
  renderer.add(tone(0, 100, 65535));  // high for its first 1318 samples
  const std::vector<float> after = renderFloat(renderer, 200);
  EXPECT_EQ(before, std::vector<float>(1000, 0.0f));
  EXPECT_NEAR(after[0], 0.5f * kSpeakerAmplitude, 0.05f * kSpeakerAmplitude);
  EXPECT_NEAR(after[30], kSpeakerAmplitude, 0.03f * kSpeakerAmplitude);
}

// The desktop renders in whatever pieces its audio device asks for and feeds the
// timeline as the player runs; the samples must not depend on either.
TEST(SpeakerRenderer, StreamingInSmallPiecesMatchesOneBlock) {
  const std::vector<TimedSoundRecord> records = {
      tone(2, 33, 552), {35, SoundKind::Gap, 5, 18}, tone(40, 1, 60),   tone(41, 7, 4001),
      tone(48, 20, 37), tone(68, 50, 1193),          tone(118, 40, 800)};
  const uint64_t silenceClocks = 140 * kPlayerPeriodClocks + 777;
  const size_t total = 70000;

  SpeakerRenderer whole;
  for (const TimedSoundRecord& record : records) whole.add(record);
  whole.silence(silenceClocks);
  const std::vector<float> reference = renderFloat(whole, total);

  SpeakerRenderer streamed;
  std::vector<float> pieces;
  size_t next = 0;
  bool silenced = false;
  const size_t sizes[] = {1, 7, 64, 500, 1500, 3};
  for (size_t i = 0; pieces.size() < total; ++i) {
    // Each record arrives a period before the piece that reaches it, and so does the
    // silence.
    const size_t size = std::min(sizes[i % std::size(sizes)], total - pieces.size());
    const uint64_t pieceEndClocks = (pieces.size() + size) * kTimerHz / kRateHz;
    const uint64_t ahead = pieceEndClocks + kPlayerPeriodClocks;
    for (; next < records.size() && records[next].startPeriod * kPlayerPeriodClocks <= ahead;
         ++next) {
      if (records[next].startPeriod * kPlayerPeriodClocks < silenceClocks) {
        streamed.add(records[next]);
      }
    }
    if (!silenced && silenceClocks <= ahead) {
      streamed.silence(silenceClocks);
      silenced = true;
    }
    const std::vector<float> piece = renderFloat(streamed, size);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(pieces, reference);
}

// A record that would sound while the ring is full is left out and stays silent; what
// is already held sounds whole, records that sound nothing still go in, and room comes
// back as held tones are rendered past.
TEST(SpeakerRenderer, LeavesOutTonesBeyondItsCapacity) {
  SpeakerRenderer renderer;
  // Flat pulses of one period every three periods.
  auto pulse = [](uint64_t i) { return tone(1 + 3 * i, 1, 65535); };
  auto middleOf = [](uint64_t i) {
    return static_cast<size_t>(sampleAt((1 + 3 * i) * kPlayerPeriodClocks + 1024));
  };
  const uint64_t capacity = SpeakerRenderer::kToneCapacity;
  for (uint64_t i = 0; i < capacity; ++i) ASSERT_TRUE(renderer.add(pulse(i))) << i;
  EXPECT_FALSE(renderer.add(pulse(capacity)));
  EXPECT_TRUE(renderer.add({1 + 3 * capacity + 1, SoundKind::Gap, 1, 552}));
  EXPECT_TRUE(renderer.add(tone(1 + 3 * capacity + 2, 1, 37)));  // ultrasonic
  EXPECT_EQ(renderer.tonesHeld(), capacity);

  // Once the first pulse is rendered past, there is room for one more.
  std::vector<float> y = renderFloat(renderer, middleOf(1));
  EXPECT_EQ(renderer.tonesHeld(), capacity - 1);
  EXPECT_TRUE(renderer.add(pulse(capacity + 1)));
  EXPECT_FALSE(renderer.add(pulse(capacity + 2)));
  const std::vector<float> rest = renderFloat(renderer, middleOf(capacity + 3) - y.size());
  y.insert(y.end(), rest.begin(), rest.end());

  for (uint64_t i = 0; i < capacity; ++i) EXPECT_EQ(y[middleOf(i)], kSpeakerAmplitude) << i;
  EXPECT_EQ(y[middleOf(capacity)], 0.0f);
  EXPECT_EQ(y[middleOf(capacity + 1)], kSpeakerAmplitude);
  EXPECT_EQ(y[middleOf(capacity + 2)], 0.0f);
}

TEST(SpeakerRenderer, PositionFollowsRenderedSamples) {
  struct Case {
    uint32_t rateHz;
    size_t samples;
    uint64_t clocks;
  };
  for (const Case& c : {Case{48000, 1, 24}, Case{48000, 48000, kTimerHz},
                        Case{48000, 123457, 3068888}, Case{44100, 1, 27}}) {
    SpeakerRenderer renderer(c.rateHz);
    renderer.add(tone(0, 1000, 552));
    std::vector<int16_t> out(c.samples);
    renderer.render(out.data(), out.size());
    EXPECT_EQ(renderer.renderedSamples(), c.samples);
    EXPECT_EQ(renderer.positionClocks(), c.clocks) << c.rateHz << " " << c.samples;
    EXPECT_EQ(renderer.sampleRateHz(), c.rateHz);
  }
}

}  // namespace
}  // namespace keytoy
