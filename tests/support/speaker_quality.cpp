#include "support/speaker_quality.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "platform/audio/kaiser_window.h"
#include "platform/audio/speaker_renderer.h"
#include "platform/host.h"

namespace keytoy {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLowestAudibleHz = 20.0;
constexpr double kHighestAudibleHz = 20000.0;
// A Kaiser window this steep keeps a tone's own leakage far below anything measured, and
// bins this close to a harmonic (a few main-lobe widths) count as the harmonic.
constexpr double kAnalysisBeta = 20.0;
constexpr double kHarmonicGuardBins = 24.0;

// The divisor whose half-cycle (32767.5 clocks) outlasts any short record, so that a
// record of it is one flat pulse with an edge at each end.
constexpr uint16_t kFlatDivisor = 65535;

void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * kPi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// A straight line through samples[from..to] by least squares, as slope and intercept.
std::pair<double, double> fitLine(const std::vector<float>& samples, int64_t from, int64_t to) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double count = static_cast<double>(to - from + 1);
  for (int64_t n = from; n <= to; ++n) {
    const double x = static_cast<double>(n);
    const double v = static_cast<double>(samples[static_cast<size_t>(n)]);
    sx += x, sy += v, sxx += x * x, sxy += x * v;
  }
  const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
  return {slope, (sy - slope * sx) / count};
}

}  // namespace

std::vector<float> renderRecords(const std::vector<TimedSoundRecord>& records, size_t count,
                                 uint32_t sampleRateHz) {
  SpeakerRenderer renderer(sampleRateHz);
  std::vector<float> samples(count);
  size_t rendered = 0;
  auto renderTo = [&](size_t end) {
    end = std::min(end, count);
    if (end <= rendered) return;
    renderer.render(samples.data() + rendered, end - rendered);
    rendered = end;
  };
  for (const TimedSoundRecord& record : records) {
    renderTo(static_cast<size_t>(renderer.dueSample(record)));
    renderer.add(record);
  }
  renderTo(count);
  return samples;
}

double toneHz(uint16_t divisor) {
  return static_cast<double>(kTimerHz) / divisor;
}

double aliasLevelDb(const std::vector<double>& samples, double f0Hz, uint32_t sampleRateHz) {
  const size_t n = samples.size();
  std::vector<std::complex<double>> spectrum(n);
  for (size_t i = 0; i < n; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
    spectrum[i] = samples[i] * kaiserWindow(r, kAnalysisBeta);
  }
  fft(spectrum);
  const double binHz = static_cast<double>(sampleRateHz) / static_cast<double>(n);
  const double guardHz = kHarmonicGuardBins * binHz;
  double onHarmonics = 0.0;
  double offHarmonics = 0.0;
  for (size_t bin = 1; bin < n / 2; ++bin) {
    const double hz = static_cast<double>(bin) * binHz;
    if (hz < kLowestAudibleHz || hz > kHighestAudibleHz) continue;
    const double harmonic = std::round(hz / f0Hz) * f0Hz;
    const double power = std::norm(spectrum[bin]);
    if (harmonic > 0.0 && std::fabs(hz - harmonic) <= guardHz) {
      onHarmonics += power;
    } else {
      offHarmonics += power;
    }
  }
  return 10.0 * std::log10(offHarmonics / onHarmonics);
}

std::vector<double> renderSteadyTone(uint16_t divisor, size_t length, SampleFormat format,
                                     uint32_t sampleRateHz) {
  SpeakerRenderer renderer(sampleRateHz);
  // The record outlasts any length asked for (65535 periods are 112 s).
  renderer.add({0, SoundKind::Tone, UINT16_MAX, divisor});
  std::vector<double> samples(length);
  if (format == SampleFormat::Int16) {
    std::vector<int16_t> raw(length);
    renderer.render(raw.data(), raw.size());
    for (size_t i = 0; i < length; ++i) samples[i] = raw[i] / 32767.0;
  } else {
    std::vector<float> raw(length);
    renderer.render(raw.data(), raw.size());
    for (size_t i = 0; i < length; ++i) samples[i] = static_cast<double>(raw[i]);
  }
  return samples;
}

std::vector<double> sampledSquareTone(uint16_t divisor, size_t length, uint32_t sampleRateHz) {
  std::vector<double> samples(length);
  const double amplitude = static_cast<double>(kSpeakerAmplitude);
  for (size_t i = 0; i < length; ++i) {
    const uint64_t halfClocks = i * 2 * kTimerHz / sampleRateHz;
    samples[i] = (halfClocks / divisor) % 2 == 0 ? amplitude : -amplitude;
  }
  return samples;
}

// For a band-limited step the sum of its normalised samples falls by exactly one per
// sample it moves later. The levels either side are lines fitted beyond the step's
// ringing, so that a slow drift under the step would cancel too.
double measureEdge(const std::vector<float>& samples, double expected) {
  const auto centre = static_cast<int64_t>(std::floor(expected));
  const auto before = fitLine(samples, centre - 30, centre - 18);
  const auto after = fitLine(samples, centre + 18, centre + 30);
  const int64_t last = centre + 20;
  double area = 0.0;
  for (int64_t n = centre - 20; n <= last; ++n) {
    const double x = static_cast<double>(n);
    const double low = before.first * x + before.second;
    const double high = after.first * x + after.second;
    area += (static_cast<double>(samples[static_cast<size_t>(n)]) - low) / (high - low);
  }
  return static_cast<double>(last) + 0.5 - area;
}

EdgeTiming recordBoundaryTiming(uint32_t sampleRateHz) {
  constexpr int kPhaseParts = 256;
  std::vector<TimedSoundRecord> pulses;
  std::vector<double> expected;
  std::vector<bool> phaseSeen(kPhaseParts, false);
  for (uint64_t period = 3; period < 3 * 400; period += 3) {
    pulses.push_back({period, SoundKind::Tone, 1, kFlatDivisor});
    for (uint64_t edge : {period, period + 1}) {
      const uint64_t scaled = edge * kPlayerPeriodClocks * sampleRateHz;
      expected.push_back(static_cast<double>(scaled) / static_cast<double>(kTimerHz));
      phaseSeen[scaled % kTimerHz * kPhaseParts / kTimerHz] = true;
    }
  }
  const std::vector<float> samples =
      renderRecords(pulses, static_cast<size_t>(expected.back()) + 100, sampleRateHz);
  EdgeTiming timing{0.0, static_cast<int>(std::count(phaseSeen.begin(), phaseSeen.end(), true))};
  for (double at : expected) {
    const double error = std::fabs(measureEdge(samples, at) - at);
    // Written so that an edge that cannot be measured at all counts as the worst.
    if (!(error <= timing.worstErrorSamples)) timing.worstErrorSamples = error;
  }
  return timing;
}

double ultrasonicPeak(uint32_t sampleRateHz) {
  SpeakerRenderer renderer(sampleRateHz);
  renderer.add({0, SoundKind::Tone, 200, 37});
  renderer.add({200, SoundKind::Tone, 200, 59});
  std::vector<float> samples(sampleRateHz);
  renderer.render(samples.data(), samples.size());
  float peak = 0.0f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return static_cast<double>(peak);
}

}  // namespace keytoy
