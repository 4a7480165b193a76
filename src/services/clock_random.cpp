// The time-of-day clock and the random generator, both single precision as the scenes
// use them.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "services/keyboard.h"

namespace keytoy {

namespace {

RandomState gRandom;

constexpr uint32_t kRandomModulus = 1u << 24;
constexpr uint32_t kRandomMultiplier = 16598013;  // 0xFD43FD
constexpr uint32_t kRandomIncrement = 12820163;   // 0xC39EC3
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kRandomScale = 1.0f / static_cast<float>(kRandomModulus);

// The single nearest to centiseconds / 100. A double quotient converted to single is
// rounded twice, so rather than trust it, it and its two neighbours are compared
// exactly (a single times 100 is exact in double). No clock reading lies halfway
// between two singles, so the nearest is unique.
float centisecondsToSeconds(uint32_t centiseconds) {
  const double target = static_cast<double>(centiseconds);
  float guess = static_cast<float>(target / 100.0);
  float best = guess;
  for (float candidate : {std::nextafter(guess, 0.0f), std::nextafter(guess, kInfinity)}) {
    if (std::fabs(static_cast<double>(candidate) * 100.0 - target) <
        std::fabs(static_cast<double>(best) * 100.0 - target)) {
      best = candidate;
    }
  }
  return best;
}

}  // namespace

float readClock() {
  float seconds = centisecondsToSeconds(host().timeOfDayCentiseconds());
  pollEvents();
  return seconds;
}

uint64_t nextClockStep() {
  return host().nextClockStepClocks();
}

RandomState& randomState() {
  return gRandom;
}
void resetRandom() {
  gRandom = RandomState{};
}

void seedRandom(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  auto w = static_cast<uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  gRandom.value = (gRandom.value & 0xFF) | (w << 8);
  pollEvents();
}

float randomUnit() {
  uint64_t next = static_cast<uint64_t>(gRandom.value) * kRandomMultiplier + kRandomIncrement;
  gRandom.value = static_cast<uint32_t>(next % kRandomModulus);
  // Exact: the state has 24 bits, as many as a single's mantissa.
  float unit = static_cast<float>(gRandom.value) * kRandomScale;
  pollEvents();
  return unit;
}

}  // namespace keytoy
