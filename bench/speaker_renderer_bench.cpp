// The speaker renderer's quality and cost. BM_SpeakerQuality measures, once, what the
// ear would notice: the alias level of tones against their harmonics, how exactly the
// edges of records land, and whether an ultrasonic record stays silent. The render
// benchmarks give the CPU cost of one second of audio for a steady tone of each pitch
// and for a toy-like mix of short tones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/audio/kaiser_window.h"
#include "platform/audio/speaker_renderer.h"

namespace keytoy {
namespace {

constexpr uint32_t kRateHz = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAudibleHz = 20000.0;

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

// Energy between 20 Hz and 20 kHz that lies off the harmonics of f0, relative to the
// energy on them, in dB. A Kaiser window (beta 20) keeps the tone's own leakage far
// below anything measured; bins within a few main-lobe widths of a harmonic count as
// the harmonic.
double aliasLevelDb(const std::vector<double>& samples, double f0) {
  const size_t n = samples.size();
  std::vector<std::complex<double>> spectrum(n);
  const double beta = 20.0;
  for (size_t i = 0; i < n; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
    spectrum[i] = samples[i] * kaiserWindow(r, beta);
  }
  fft(spectrum);
  const double binHz = static_cast<double>(kRateHz) / static_cast<double>(n);
  const double guardHz = 24.0 * binHz;
  double onHarmonics = 0.0;
  double offHarmonics = 0.0;
  for (size_t bin = 1; bin < n / 2; ++bin) {
    const double hz = static_cast<double>(bin) * binHz;
    if (hz < 20.0 || hz > kAudibleHz) continue;
    const double harmonic = std::round(hz / f0) * f0;
    const double power = std::norm(spectrum[bin]);
    if (harmonic > 0.0 && std::fabs(hz - harmonic) <= guardHz) {
      onHarmonics += power;
    } else {
      offHarmonics += power;
    }
  }
  return 10.0 * std::log10(offHarmonics / onHarmonics);
}

double toneHz(uint16_t divisor) {
  return static_cast<double>(kTimerHz) / divisor;
}

std::vector<double> renderTone(uint16_t divisor, bool asInt16) {
  SpeakerRenderer renderer(kRateHz);
  renderer.add({0, SoundKind::Tone, 4000, divisor});
  const size_t skip = kRateHz;  // the DC blocker settles
  const size_t length = size_t{1} << 18;
  std::vector<double> samples(skip + length);
  if (asInt16) {
    std::vector<int16_t> raw(samples.size());
    renderer.render(raw.data(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) samples[i] = raw[i] / 32767.0;
  } else {
    std::vector<float> raw(samples.size());
    renderer.render(raw.data(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) samples[i] = static_cast<double>(raw[i]);
  }
  samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(skip));
  return samples;
}

// The same tone sampled and held without band-limiting, to show what the measure sees.
std::vector<double> naiveTone(uint16_t divisor) {
  const size_t length = size_t{1} << 18;
  std::vector<double> samples(length);
  for (size_t i = 0; i < length; ++i) {
    const uint64_t halfClocks = (i + kRateHz) * 2 * kTimerHz / kRateHz;
    samples[i] = (halfClocks / divisor) % 2 == 0 ? 0.25 : -0.25;
  }
  return samples;
}

// Where a step lies, in samples, from the area under it: for a band-limited step the
// sum of its normalised samples falls by exactly one per sample it moves later. The
// levels either side are lines fitted beyond the step's ringing, which follows the
// DC blocker's slow drift.
double measureEdge(const std::vector<float>& y, double expected) {
  const auto centre = static_cast<int64_t>(std::floor(expected));
  auto line = [&](int64_t from, int64_t to) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double count = static_cast<double>(to - from + 1);
    for (int64_t n = from; n <= to; ++n) {
      const double x = static_cast<double>(n);
      const double v = static_cast<double>(y[static_cast<size_t>(n)]);
      sx += x, sy += v, sxx += x * x, sxy += x * v;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return std::pair<double, double>(slope, (sy - slope * sx) / count);
  };
  const auto before = line(centre - 30, centre - 18);
  const auto after = line(centre + 18, centre + 30);
  const int64_t last = centre + 20;
  double area = 0.0;
  for (int64_t n = centre - 20; n <= last; ++n) {
    const double x = static_cast<double>(n);
    const double low = before.first * x + before.second;
    const double high = after.first * x + after.second;
    area += (static_cast<double>(y[static_cast<size_t>(n)]) - low) / (high - low);
  }
  return static_cast<double>(last) + 0.5 - area;
}

// Pulses of a very low tone (one edge up, one down) at starts spread over every
// sub-sample phase; the worst distance of a measured edge from its exact time.
double boundaryErrorSamples() {
  SpeakerRenderer renderer(kRateHz);
  std::vector<double> expected;
  for (uint64_t period = 3; period < 3 * 400; period += 3) {
    renderer.add({period, SoundKind::Tone, 1, 65535});
    for (uint64_t edge : {period, period + 1}) {
      expected.push_back(static_cast<double>(edge * kPlayerPeriodClocks) * kRateHz /
                         static_cast<double>(kTimerHz));
    }
  }
  std::vector<float> y(static_cast<size_t>(expected.back()) + 100);
  renderer.render(y.data(), y.size());
  double worst = 0.0;
  for (double at : expected) worst = std::max(worst, std::fabs(measureEdge(y, at) - at));
  return worst;
}

double ultrasonicPeak() {
  SpeakerRenderer renderer(kRateHz);
  renderer.add({0, SoundKind::Tone, 200, 37});
  renderer.add({200, SoundKind::Tone, 200, 59});
  std::vector<float> y(kRateHz);
  renderer.render(y.data(), y.size());
  float peak = 0.0f;
  for (float v : y) peak = std::max(peak, std::fabs(v));
  return static_cast<double>(peak);
}

void BM_SpeakerQuality(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["alias_2162Hz_dB"] = aliasLevelDb(renderTone(552, false), toneHz(552));
    state.counters["alias_2162Hz_int16_dB"] = aliasLevelDb(renderTone(552, true), toneHz(552));
    state.counters["alias_2162Hz_naive_dB"] = aliasLevelDb(naiveTone(552), toneHz(552));
    state.counters["alias_19886Hz_dB"] = aliasLevelDb(renderTone(60, false), toneHz(60));
    state.counters["alias_5966Hz_dB"] = aliasLevelDb(renderTone(200, false), toneHz(200));
    state.counters["edge_error_max_samples"] = boundaryErrorSamples();
    const double peak = ultrasonicPeak();
    state.counters["ultrasonic_32kHz_peak"] = peak;
    state.counters["ultrasonic_32kHz_dBFS"] = peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
  }
}
BENCHMARK(BM_SpeakerQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// One second of audio per iteration, rendered in the 512-sample pieces an audio
// callback asks for, with the timeline fed a Tick (33 periods) at a time as the tone
// player does. The time column is the CPU time per second of audio; core_percent is
// the share of one core that keeps the stream going.
template <typename NextDivisor>
void renderSeconds(benchmark::State& state, NextDivisor nextDivisor) {
  SpeakerRenderer renderer(kRateHz);
  std::vector<int16_t> out(512);
  uint64_t queuedPeriods = 0;
  const double cpuStart = threadCpuSeconds();
  for (auto _ : state) {
    for (size_t done = 0; done < kRateHz; done += out.size()) {
      while (queuedPeriods * kPlayerPeriodClocks < renderer.positionClocks() + kTimerHz / 10) {
        renderer.add({queuedPeriods, SoundKind::Tone, 33, nextDivisor()});
        queuedPeriods += 33;
      }
      renderer.render(out.data(), out.size());
      benchmark::DoNotOptimize(out.data());
    }
  }
  const double cpuPerAudioSecond =
      (threadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["core_percent"] = 100.0 * cpuPerAudioSecond;
}

void BM_RenderSteadyTone(benchmark::State& state) {
  const auto divisor = static_cast<uint16_t>(state.range(0));
  renderSeconds(state, [divisor] { return divisor; });
}
BENCHMARK(BM_RenderSteadyTone)->Arg(60)->Arg(552)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_RenderToyMix(benchmark::State& state) {
  uint32_t random = 12345;
  renderSeconds(state, [&random] {
    random = random * 1103515245u + 12345u;
    return static_cast<uint16_t>(60 + (random >> 16) % 4000);
  });
}
BENCHMARK(BM_RenderToyMix)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keytoy
