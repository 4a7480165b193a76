// The time of day in hundredths of a second, as every back end keeps it: the system's
// local time, or one that starts at a given value and runs on with elapsed timer clocks.
#pragma once

#include <cstdint>
#include <string>

namespace keytoy {

constexpr uint32_t kCentisecondsPerDay = 8640000;

// The system's local time of day, 0..8639999.
uint32_t localTimeOfDayCentiseconds();
// The clock at which the system's time of day steps on for the steps-th time after
// nowClocks (1: the first step after it), on a timer clock that reads nowClocks now.
uint64_t localCentisecondStepClocks(uint64_t nowClocks, uint32_t steps);
// The time of day a clock that showed startCentiseconds shows elapsedClocks later,
// wrapping at midnight.
uint32_t centisecondsAfter(uint32_t startCentiseconds, uint64_t elapsedClocks);
// "HH:MM:SS.CC" to centiseconds since midnight; false for anything else.
bool parseClock(const std::string& text, uint32_t& centiseconds);
// The clock at which a clock counting hundredths from clock 0 steps on for the steps-th
// time after the given clock (1: the first step after it).
uint64_t centisecondStepClocks(uint64_t clocks, uint32_t steps);

}  // namespace keytoy
