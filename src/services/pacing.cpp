#include "services/pacing.h"

#include "services/clock_random.h"
#include "services/interrupt.h"
#include "services/keyboard.h"
#include "services/run_control.h"

namespace keytoy {

namespace {
// DOS function 0Ch with AL = 0: empty the type-ahead buffer and read nothing.
constexpr uint16_t kFlushTypeAheadAx = 0x0C00;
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
  int interrupt = 0x21;
  RegisterRecord in;
  in.ax = kFlushTypeAheadAx;
  RegisterRecord out;
  callInterrupt(interrupt, in, out);
  pollEvents();
}

void pauseFor(float seconds) {
  float start = readClock();
  pollEvents();
  for (;;) {
    float now = readClock();
    pollEvents();
    flushKeyboard();
    // Single precision throughout, as the clock readings are; a pause that straddles
    // midnight sees a negative difference and adds a day.
    float elapsed = now - start;
    if (elapsed < 0.0f) elapsed += kSecondsPerDay;
    if (elapsed >= seconds) return;
    waitForHost(nextClockStep());
  }
}

}  // namespace keytoy
