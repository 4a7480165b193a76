#include "services/clock_random.h"

#include <cstring>

#include "services/machine.h"

namespace keytoy {

namespace {

constexpr uint32_t kRandomModulus = 1u << 24;
constexpr uint32_t kRandomMultiplier = 16598013;  // 0xFD43FD
constexpr uint32_t kRandomIncrement = 12820163;   // 0xC39EC3
constexpr float kRandomScale = 1.0f / static_cast<float>(kRandomModulus);
constexpr double kCentisecondsPerSecond = 100.0;

}  // namespace

// The double quotient is within half a double's step of the exact value, and no
// reading of the clock lies so near the midpoint of two singles that the second
// rounding could go the wrong way: every reading of a day comes out as the exact
// quotient rounded once.
float centisecondsToSeconds(uint32_t centiseconds) {
  return static_cast<float>(static_cast<double>(centiseconds) / kCentisecondsPerSecond);
}

float readClock() {
  float seconds = centisecondsToSeconds(host().timeOfDayCentiseconds());
  pollEvents();
  return seconds;
}

uint64_t nextClockStep() {
  return host().clockStepClocks(1);
}

void seedRandom(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  auto w = static_cast<uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  RandomState& random = machine().random;
  random.value = (random.value & 0xFF) | (w << 8);
  pollEvents();
}

float randomUnit() {
  RandomState& random = machine().random;
  uint64_t next = static_cast<uint64_t>(random.value) * kRandomMultiplier + kRandomIncrement;
  random.value = static_cast<uint32_t>(next % kRandomModulus);
  // Exact: the state has 24 bits, as many as a single's mantissa.
  float unit = static_cast<float>(random.value) * kRandomScale;
  pollEvents();
  return unit;
}

}  // namespace keytoy
