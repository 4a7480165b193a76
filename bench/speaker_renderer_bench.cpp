// The speaker renderer's quality and cost. BM_SpeakerQuality measures, once, what the
// ear would notice: the alias level of tones against their harmonics, how exactly the
// edges of records land, and whether an ultrasonic record stays silent. The render
// benchmarks give the CPU cost of one second of audio for a steady tone of each pitch
// and for a toy-like mix of short tones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/audio/speaker_renderer.h"
#include "support/speaker_quality.h"

namespace keytoy {
namespace {

constexpr uint32_t kRateHz = 48000;
// The report analyses long stretches, for fine bins and a low floor; the tests hold the
// renderer to the same targets on far shorter ones.
constexpr size_t kAnalysedSamples = size_t{1} << 18;

double renderedAliasDb(uint16_t divisor, SampleFormat format) {
  return aliasLevelDb(renderSteadyTone(divisor, kAnalysedSamples, format, kRateHz), toneHz(divisor),
                      kRateHz);
}

void BM_SpeakerQuality(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["alias_2162Hz_dB"] = renderedAliasDb(552, SampleFormat::Float);
    state.counters["alias_2162Hz_int16_dB"] = renderedAliasDb(552, SampleFormat::Int16);
    state.counters["alias_2162Hz_naive_dB"] =
        aliasLevelDb(sampledSquareTone(552, kAnalysedSamples, kRateHz), toneHz(552), kRateHz);
    state.counters["alias_19886Hz_dB"] = renderedAliasDb(60, SampleFormat::Float);
    state.counters["alias_5966Hz_dB"] = renderedAliasDb(200, SampleFormat::Float);
    state.counters["edge_error_max_samples"] = recordBoundaryTiming(kRateHz).worstErrorSamples;
    const double peak = ultrasonicPeak(kRateHz);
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
