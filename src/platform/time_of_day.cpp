#include "platform/time_of_day.h"

#include <time.h>

#include <algorithm>
#include <cctype>

#include "platform/host.h"

namespace keytoy {

namespace {
constexpr uint64_t kCentisecondsPerSecond = 100;
constexpr long kNanosecondsPerCentisecond = 10000000;

bool parseTwoDigits(const std::string& text, size_t at, int limit, int& value) {
  if (at + 2 > text.size()) return false;
  if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return value < limit;
}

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

uint64_t localCentisecondStepClocks(uint64_t nowClocks, uint32_t steps) {
  // The system's hundredths step on whole multiples of ten milliseconds: time zones are
  // whole seconds off the epoch's clock.
  constexpr uint64_t kMicrosecondsPerSecond = 1000000;
  constexpr uint64_t kMicrosecondsPerCentisecond = 10000;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  uint64_t microsecondsIn =
      static_cast<uint64_t>(wall.tv_nsec / 1000) % kMicrosecondsPerCentisecond;
  uint64_t microsecondsLeft =
      kMicrosecondsPerCentisecond - microsecondsIn + (steps - 1) * kMicrosecondsPerCentisecond;
  return nowClocks +
         (microsecondsLeft * kTimerHz + kMicrosecondsPerSecond - 1) / kMicrosecondsPerSecond;
}

uint32_t centisecondsAfter(uint32_t startCentiseconds, uint64_t elapsedClocks) {
  uint64_t elapsed = elapsedClocks * kCentisecondsPerSecond / kTimerHz;
  return static_cast<uint32_t>((startCentiseconds + elapsed) % kCentisecondsPerDay);
}

uint64_t centisecondStepClocks(uint64_t clocks, uint32_t steps) {
  uint64_t next = clocks * kCentisecondsPerSecond / kTimerHz + steps;
  return (next * kTimerHz + kCentisecondsPerSecond - 1) / kCentisecondsPerSecond;
}

bool parseClock(const std::string& text, uint32_t& centiseconds) {
  // Exactly HH:MM:SS.CC, so that a typo is an error and not some other time.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  int h = 0, m = 0, s = 0, c = 0;
  if (!parseTwoDigits(text, 0, 24, h) || !parseTwoDigits(text, 3, 60, m) ||
      !parseTwoDigits(text, 6, 60, s) || !parseTwoDigits(text, 9, 100, c))
    return false;
  centiseconds = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 100 + c);
  return true;
}

}  // namespace keytoy
