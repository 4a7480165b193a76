#include "platform/audio/speaker_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/kaiser_window.h"

namespace keytoy {

namespace {

// Times are kept in half timer clocks; this many make one second.
constexpr uint64_t kHalfClocksPerSecond = 2 * kTimerHz;

// The band-limited step is a Kaiser-windowed sinc integrated into a step. It rises
// over 2 * kHalfWidth samples around the edge; kTaps covers those samples for every
// sub-sample phase (the first and last tap stay zero) and keeps each row aligned.
constexpr int kPhases = 256;
constexpr int kTaps = 32;
constexpr int kHalfWidth = 15;
// At 48 kHz the filter is flat (within 0.05 dB) up to 20 kHz and stops, by about
// 90 dB, from 28 kHz on: the lowest frequency that would fold back below 20 kHz.
constexpr double kCutoffPerSample = 0.4877;
constexpr double kKaiserBeta = 9.0;

// Tones above 20 kHz are silent; at low sample rates the limit drops with Nyquist.
constexpr uint64_t kAudibleLimitHz = 20000;

// Rendering works in chunks of at most this many samples; the residuals of a chunk are
// kept with kPad samples either side, enough for every edge that reaches into it.
constexpr size_t kChunkSamples = 1024;
constexpr size_t kPad = kTaps;

constexpr double kPi = 3.14159265358979323846;

// The windowed sinc impulse at x samples from the edge; it integrates to about one.
double impulse(double x) {
  const double r = x / kHalfWidth;
  if (r <= -1.0 || r >= 1.0) return 0.0;
  const double u = 2.0 * kCutoffPerSample * x;
  const double sinc = u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
  const double window = kaiserWindow(r, kKaiserBeta);
  return 2.0 * kCutoffPerSample * sinc * window;
}

// The step at the grid points x = -kHalfWidth + m / kPhases, normalised so that it
// settles at exactly one: every phase's impulse taps then sum to one.
std::vector<double> integratedStep() {
  const int points = 2 * kHalfWidth * kPhases;
  std::vector<double> step(points + 1, 0.0);
  const double h = 1.0 / kPhases;
  for (int m = 0; m < points; ++m) {
    const double x = -kHalfWidth + m * h;
    // Simpson's rule over each grid interval.
    step[m + 1] = step[m] + h / 6.0 * (impulse(x) + 4.0 * impulse(x + h / 2) + impulse(x + h));
  }
  const double total = step[points];
  for (double& s : step) s /= total;
  step[points] = 1.0;
  return step;
}

}  // namespace

float SpeakerRenderer::amplitudeForVolume(int volumePercent) {
  // Loudness follows the square of the level closely enough that a parent's 50 sounds
  // like half of 100, where a plain linear level would hardly sound quieter.
  const float share = static_cast<float>(std::clamp(volumePercent, 0, 100)) / 100.0f;
  return kSpeakerAmplitude * share * share;
}

void SpeakerRenderer::startAt(uint64_t clocks) {
  renderedSamples_ = (clocks * sampleRateHz_ + kTimerHz - 1) / kTimerHz;
}

void SpeakerRenderer::setVolumePercent(int volumePercent) {
  amplitude_ = amplitudeForVolume(volumePercent);
}

SpeakerRenderer::SpeakerRenderer(uint32_t sampleRateHz)
    : sampleRateHz_(sampleRateHz),
      audibleLimitHz_(std::min<uint64_t>(kAudibleLimitHz, uint64_t{sampleRateHz} * 5 / 12)),
      residual_((kPhases + 1) * kTaps),
      residualSlope_((kPhases + 1) * kTaps),
      residualSum_(kChunkSamples + 2 * kPad),
      levelSteps_(kChunkSamples + 1) {
  // Row q holds the edge at phase f = q / kPhases past sample i; tap j is sample
  // i - kHalfWidth + j. The plain step switches at sample i + 1, so every row's
  // residual is continuous in f from 0 up to and including 1.
  const std::vector<double> step = integratedStep();
  const int lastPoint = 2 * kHalfWidth * kPhases;
  for (int q = 0; q <= kPhases; ++q) {
    for (int j = 0; j < kTaps; ++j) {
      const int m = std::clamp(j * kPhases - q, 0, lastPoint);
      const double plain = j > kHalfWidth ? 1.0 : 0.0;
      residual_[q * kTaps + j] = static_cast<float>(step[m] - plain);
    }
  }
  for (int q = 0; q < kPhases; ++q) {
    for (int j = 0; j < kTaps; ++j) {
      residualSlope_[q * kTaps + j] = residual_[(q + 1) * kTaps + j] - residual_[q * kTaps + j];
    }
  }
}

bool SpeakerRenderer::add(const TimedSoundRecord& record) {
  if (record.kind != SoundKind::Tone || record.lengthPeriods == 0 || record.divisor == 0) {
    return true;
  }
  if (kTimerHz > audibleLimitHz_ * record.divisor) return true;
  const uint64_t start = 2 * record.startPeriod * kPlayerPeriodClocks;
  const uint64_t end = start + 2 * uint64_t{record.lengthPeriods} * kPlayerPeriodClocks;
  const uint64_t visible = std::max(start, halfClocksAtSample(renderedSamples_));
  if (visible >= end) return true;
  // Dropping the newest rather than the oldest keeps what already sounds whole.
  if (toneCount_ == kToneCapacity) return false;
  tone(toneCount_++) = {start, visible, end, record.divisor};
  return true;
}

void SpeakerRenderer::silence(uint64_t atClocks) {
  const uint64_t at = std::max(2 * atClocks, halfClocksAtSample(renderedSamples_));
  while (toneCount_ > 0 && tone(toneCount_ - 1).visibleHalfClocks >= at) --toneCount_;
  for (size_t i = 0; i < toneCount_; ++i) {
    tone(i).endHalfClocks = std::min(tone(i).endHalfClocks, at);
  }
}

void SpeakerRenderer::render(float* out, size_t count) {
  while (count > 0) {
    const size_t chunk = std::min(count, kChunkSamples);
    renderChunk(out, chunk);
    out += chunk;
    count -= chunk;
  }
}

void SpeakerRenderer::render(int16_t* out, size_t count) {
  std::array<float, 256> buffer;
  while (count > 0) {
    const size_t chunk = std::min(count, buffer.size());
    render(buffer.data(), chunk);
    // Adding and taking away 1.5 * 2^23 rounds a float of less than 2^22 to a whole
    // number, halves to even, as lrint does in the default rounding mode, without a
    // call for every sample.
    constexpr float kRounder = 12582912.0f;
    for (size_t i = 0; i < chunk; ++i) {
      const float scaled = std::clamp(buffer[i] * 32767.0f, -32768.0f, 32767.0f);
      out[i] = static_cast<int16_t>((scaled + kRounder) - kRounder);
    }
    out += chunk;
    count -= chunk;
  }
}

uint64_t SpeakerRenderer::positionClocks() const {
  return renderedSamples_ * kTimerHz / sampleRateHz_;
}

uint64_t SpeakerRenderer::dueSample(const TimedSoundRecord& record) const {
  // Whole seconds and the rest apart, so that no product overflows however long the run.
  auto samplesBefore = [this](uint64_t clocks) {
    return clocks / kTimerHz * sampleRateHz_ + clocks % kTimerHz * sampleRateHz_ / kTimerHz;
  };
  const uint64_t leadSamples = samplesBefore(kLeadClocks);
  const uint64_t start = samplesBefore(record.startPeriod * kPlayerPeriodClocks);
  return start > leadSamples ? start - leadSamples : 0;
}

// Each chunk is rendered from the timeline alone: every edge that reaches into the
// chunk adds its residual there, edges inside the chunk also step the plain level, and
// the level carried from the last chunk stands for every earlier edge. Nothing of a
// later edge is kept between calls, so a silence may still drop it.
void SpeakerRenderer::renderChunk(float* out, size_t count) {
  const uint64_t first = renderedSamples_;
  chunkSamples_ = count;
  // At rest with no tone to come within reach, the chunk is silence as it stands: most
  // of a recording is, and there is nothing to add up for it.
  const uint64_t reachEnd = halfClocksAtSample(first + count + kHalfWidth);
  if (level_ == 0.0f && (toneCount_ == 0 || tone(0).visibleHalfClocks >= reachEnd)) {
    std::fill(out, out + count, 0.0f);
    renderedSamples_ += count;
    return;
  }
  std::fill(residualSum_.begin(), residualSum_.begin() + count + 2 * kPad, 0.0f);
  std::fill(levelSteps_.begin(), levelSteps_.begin() + count + 1, 0.0f);

  const uint64_t reach = kHalfWidth;
  const uint64_t from = halfClocksAtSample(first > reach ? first - reach : 0);
  const uint64_t to = halfClocksAtSample(first + count + reach);
  for (size_t i = 0; i < toneCount_; ++i) {
    const Tone& held = tone(i);
    if (held.visibleHalfClocks >= to) break;
    if (held.endHalfClocks < from) continue;
    addToneEdges(held, from, to, first);
  }

  for (size_t i = 0; i < count; ++i) {
    level_ += levelSteps_[i];
    out[i] = level_ + residualSum_[i + kPad];
  }
  level_ += levelSteps_[count];
  renderedSamples_ += count;

  // A tone whose last edge lies this far behind can no longer reach a sample.
  if (renderedSamples_ > reach + 1) {
    const uint64_t done = halfClocksAtSample(renderedSamples_ - reach - 1);
    while (toneCount_ > 0 && tone(0).endHalfClocks < done) {
      firstTone_ = (firstTone_ + 1) % kToneCapacity;
      --toneCount_;
    }
  }
}

// The edges of one tone within [from, to): the level it starts with, each half-cycle
// edge, and its return to rest at the end.
void SpeakerRenderer::addToneEdges(const Tone& tone, uint64_t from, uint64_t to,
                                   uint64_t firstSample) {
  const float a = amplitude_;
  const uint64_t period = tone.halfCycleHalfClocks;
  const uint64_t visibleHalfCycle = (tone.visibleHalfClocks - tone.startHalfClocks) / period;
  if (tone.visibleHalfClocks >= from && tone.visibleHalfClocks < to) {
    addEdge(tone.visibleHalfClocks, visibleHalfCycle % 2 == 0 ? a : -a, firstSample);
  }
  uint64_t k = visibleHalfCycle + 1;
  if (from > tone.startHalfClocks + k * period) {
    k = (from - tone.startHalfClocks + period - 1) / period;
  }
  const uint64_t stop = std::min(tone.endHalfClocks, to);
  for (uint64_t at = tone.startHalfClocks + k * period; at < stop; at += period, ++k) {
    addEdge(at, k % 2 == 1 ? -2.0f * a : 2.0f * a, firstSample);
  }
  if (tone.endHalfClocks >= from && tone.endHalfClocks < to) {
    const uint64_t lastHalfCycle = (tone.endHalfClocks - tone.startHalfClocks - 1) / period;
    addEdge(tone.endHalfClocks, lastHalfCycle % 2 == 0 ? -a : a, firstSample);
  }
}

void SpeakerRenderer::addEdge(uint64_t atHalfClocks, float delta, uint64_t firstSample) {
  const SamplePosition position = positionOf(atHalfClocks);
  const uint64_t scaled = position.fraction * kPhases;
  const size_t row = static_cast<size_t>(scaled / kHalfClocksPerSecond) * kTaps;
  const float weight =
      static_cast<float>(scaled % kHalfClocksPerSecond) / static_cast<float>(kHalfClocksPerSecond);
  const float* residual = &residual_[row];
  const float* slope = &residualSlope_[row];
  const float along = delta * weight;
  float* sum = &residualSum_[position.sample + kPad - kHalfWidth - firstSample];
  for (int j = 0; j < kTaps; ++j) sum[j] += delta * residual[j] + along * slope[j];
  if (position.sample >= firstSample && position.sample - firstSample < chunkSamples_) {
    levelSteps_[position.sample + 1 - firstSample] += delta;
  }
}

SpeakerRenderer::SamplePosition SpeakerRenderer::positionOf(uint64_t halfClocks) const {
  const uint64_t scaled = halfClocks * sampleRateHz_;
  return {scaled / kHalfClocksPerSecond, scaled % kHalfClocksPerSecond};
}

uint64_t SpeakerRenderer::halfClocksAtSample(uint64_t sample) const {
  return (sample * kHalfClocksPerSecond + sampleRateHz_ - 1) / sampleRateHz_;
}

}  // namespace keytoy
