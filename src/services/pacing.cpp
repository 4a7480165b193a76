#include "services/pacing.h"

#include "platform/time_of_day.h"
#include "services/clock_random.h"
#include "services/interrupt.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/run_control.h"

namespace keytoy {

namespace {
constexpr float kSecondsPerDay = 86400.0f;
}  // namespace

void waitForKey() {
  for (;;) {
    std::string key = readKey();
    pollEvents();
    if (!key.empty()) return;
    // Nothing pending: sleep until the host has something to say instead of spinning.
    waitForHost(kNoDeadline);
  }
}

void flushKeyboard() {
  int interrupt = kDosInterrupt;
  RegisterRecord in;
  in.ax = kFlushTypeAheadAx;
  RegisterRecord out;
  callInterrupt(interrupt, in, out);
  pollEvents();
}

namespace {

// Single precision throughout, as the clock readings are; a pause that straddles
// midnight sees a negative difference and adds a day.
float elapsedSince(float start, float now) {
  float elapsed = now - start;
  if (elapsed < 0.0f) elapsed += kSecondsPerDay;
  return elapsed;
}

// The time of the first clock step at which a pause begun at the reading `start` will
// have lasted `seconds`, found by the same comparison the pause makes, so that the pause
// sleeps until then instead of waking at every step to look. Keys that come meanwhile
// still wake it, and are thrown away.
uint64_t stepEndingThePause(float start, float seconds) {
  const uint32_t reading = host().timeOfDayCentiseconds();
  for (uint32_t steps = 1; steps < kCentisecondsPerDay; ++steps) {
    float then = centisecondsToSeconds((reading + steps) % kCentisecondsPerDay);
    if (elapsedSince(start, then) >= seconds) return host().clockStepClocks(steps);
  }
  return nextClockStep();
}

}  // namespace

void pauseFor(float seconds) {
  float start = readClock();
  pollEvents();
  for (;;) {
    float now = readClock();
    pollEvents();
    flushKeyboard();
    if (elapsedSince(start, now) >= seconds) return;
    waitForHost(stepEndingThePause(start, seconds));
  }
}

}  // namespace keytoy
