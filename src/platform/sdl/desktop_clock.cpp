#include "platform/sdl/desktop_clock.h"

#include <algorithm>
#include <cstdint>

#include "platform/host.h"
#include "platform/time_of_day.h"

namespace keytoy {

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000;
constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr uint64_t kMaxWaitMilliseconds = INT32_MAX;

}  // namespace

uint64_t clocksFromNanoseconds(uint64_t nanoseconds) {
  // Whole seconds and the rest apart, so that the product cannot overflow.
  uint64_t seconds = nanoseconds / kNanosecondsPerSecond;
  uint64_t rest = nanoseconds % kNanosecondsPerSecond;
  return seconds * kTimerHz + rest * kTimerHz / kNanosecondsPerSecond;
}

int32_t millisecondsCovering(uint64_t clocks) {
  uint64_t seconds = clocks / kTimerHz;
  uint64_t rest = clocks % kTimerHz;
  if (seconds >= kMaxWaitMilliseconds / kMillisecondsPerSecond) return INT32_MAX;
  uint64_t milliseconds =
      seconds * kMillisecondsPerSecond + (rest * kMillisecondsPerSecond + kTimerHz - 1) / kTimerHz;
  return static_cast<int32_t>(milliseconds);
}

DesktopClock::DesktopClock(std::optional<uint32_t> startCentiseconds)
    : startCentiseconds_(startCentiseconds) {}

uint64_t DesktopClock::nowClocks() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return clocksFromNanoseconds(static_cast<uint64_t>(nanoseconds));
}

uint64_t DesktopClock::clocksAtSteady(uint64_t steadyNanoseconds) const {
  auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(start_.time_since_epoch());
  auto startNanoseconds = static_cast<uint64_t>(start.count());
  return clocksFromNanoseconds(steadyNanoseconds - std::min(steadyNanoseconds, startNanoseconds));
}

uint32_t DesktopClock::timeOfDayAt(uint64_t runClocks) const {
  if (startCentiseconds_) return centisecondsAfter(*startCentiseconds_, runClocks);
  return localTimeOfDayCentiseconds();
}

uint64_t DesktopClock::clockStepAt(uint64_t runClocks, uint32_t steps) const {
  if (startCentiseconds_) return centisecondStepClocks(runClocks, steps);
  // The system's clock steps in real time: the step is as far from the given time as it
  // is from now.
  uint64_t now = nowClocks();
  return runClocks + (localCentisecondStepClocks(now, steps) - now);
}

}  // namespace keytoy
