// The time-of-day clock and the random generator, both single precision as the scenes
// use them.
#pragma once

#include <cstdint>

namespace keytoy {

// Seconds since local midnight, in the clock's steps of a hundredth.
float readClock();
// The monotonic time at which readClock() will next change.
uint64_t nextClockStep();
// The nearest single to centiseconds / 100: what readClock() returns for a reading.
float centisecondsToSeconds(uint32_t centiseconds);

struct RandomState {
  uint32_t value = 327680;  // 24 bits
};
void seedRandom(double v);
float randomUnit();

}  // namespace keytoy
