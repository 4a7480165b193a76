// How often the desktop host looks at the keyboard outside its waits. The program asks
// for keys at every step boundary, far more often than anyone types, and each look is a
// trip to the display server; so a look comes no sooner than a millisecond after the
// last. Later would be too late: a busy stretch of the program without a wait sees a key,
// the quit key among them, only at a look. A wait looks at once, whenever it starts.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace keytoy {

class KeyLookPace {
 public:
  // Whether a step boundary at this monotonic clock looks at the keyboard.
  bool due(uint64_t nowClocks) const { return nowClocks - lastLookClocks_ >= kIntervalClocks; }
  void looked(uint64_t nowClocks) { lastLookClocks_ = nowClocks; }

 private:
  static constexpr uint64_t kIntervalClocks = kTimerHz / 1000;
  uint64_t lastLookClocks_ = 0;
};

}  // namespace keytoy
