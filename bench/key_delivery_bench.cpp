// Key events at one instant: the headless host hands every key due over in one wait,
// and the program takes them from the host one by one. A queue that shifts what is
// left on each removal makes this quadratic, a million keys taking minutes; the cost
// per key must stay the same whatever the count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/scan_codes.h"
#include "services/run_control.h"

namespace keytoy {
namespace {

void BM_KeysAtOneInstant(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<ScriptEvent> script(count);
  for (size_t i = 0; i < count; ++i) {
    script[i].atClocks = 1;
    script[i].key = KeyEvent{kScanQ, i % 2 == 0 ? KeyMotion::Down : KeyMotion::Up};
  }
  HeadlessOptions options;
  options.clockCentiseconds = 0;
  options.untilClocks = 2;
  for (auto _ : state) {
    state.PauseTiming();
    std::string error;
    std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, script, error);
    state.ResumeTiming();
    // One wait delivers every key; taking them all is part of the same wait.
    runProgram(*host, [] { waitForHost(kNoDeadline); });
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_KeysAtOneInstant)
    ->RangeMultiplier(8)
    ->Range(1 << 11, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace keytoy
