// The desktop's time: a monotonic count of timer clocks from the start of the run, and
// the local time of day in hundredths of a second, either the system's or one that
// starts at a given value and then runs on the monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace keytoy {

// Exact conversions, rounded down unless the name says otherwise.
uint64_t clocksFromNanoseconds(uint64_t nanoseconds);
// Milliseconds, rounded up, that cover the given clocks; at most INT32_MAX.
int32_t millisecondsCovering(uint64_t clocks);

class DesktopClock {
 public:
  // Without a start value the time of day is the system's local time.
  explicit DesktopClock(std::optional<uint32_t> startCentiseconds = std::nullopt);

  uint64_t nowClocks() const;
  // The monotonic clock at a moment of the steady clock, given in nanoseconds since its
  // epoch; 0 for a moment before the run started.
  uint64_t clocksAtSteady(uint64_t steadyNanoseconds) const;
  // The time of day at the given clock of the run's timeline, which need not be the
  // monotonic clock (the desktop's follows its sound device), and where on that
  // timeline the time of day steps on.
  uint32_t timeOfDayAt(uint64_t runClocks) const;
  uint64_t clockStepAt(uint64_t runClocks, uint32_t steps) const;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::optional<uint32_t> startCentiseconds_;
};

}  // namespace keytoy
