#include "platform/time_of_day.h"

#include <time.h>

#include <algorithm>

#include "platform/host.h"

namespace keytoy {

namespace {
constexpr uint64_t kCentisecondsPerSecond = 100;
constexpr long kNanosecondsPerCentisecond = 10000000;
}  // namespace

uint32_t localTimeOfDayCentiseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second reads as the last second of its minute.
  auto seconds =
      static_cast<uint32_t>((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59));
  auto hundredths = static_cast<uint32_t>(now.tv_nsec / kNanosecondsPerCentisecond);
  return seconds * 100 + hundredths;
}

uint32_t centisecondsAfter(uint32_t startCentiseconds, uint64_t elapsedClocks) {
  uint64_t elapsed = elapsedClocks * kCentisecondsPerSecond / kTimerHz;
  return static_cast<uint32_t>((startCentiseconds + elapsed) % kCentisecondsPerDay);
}

uint64_t centisecondStepClocks(uint64_t clocks, uint32_t steps) {
  uint64_t next = clocks * kCentisecondsPerSecond / kTimerHz + steps;
  return (next * kTimerHz + kCentisecondsPerSecond - 1) / kCentisecondsPerSecond;
}

}  // namespace keytoy
