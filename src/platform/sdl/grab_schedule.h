// When the full-screen lock looks at its grabs and takes the focus back, and what it
// makes of each look: the lock's timing, apart from the window system it asks
// (input_lock.h), on the monotonic clock it is given.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace keytoy {

// Whether each grab holds, as a look found it.
struct Grabs {
  bool keyboard = false;
  bool pointer = false;
};

class GrabSchedule {
 public:
  // Something happened to the window (it was shown, hidden, focused): the next look is
  // due at once.
  void checkSoon() { nextCheckClocks_ = 0; }
  // The window lost the focus, or is not shown: the next look takes it back.
  void takeFocus() { takeFocus_ = true; }
  void focusLost() {
    takeFocus();
    checkSoon();
  }

  uint64_t nextCheckClocks() const { return nextCheckClocks_; }
  bool due(uint64_t nowClocks) const { return nowClocks >= nextCheckClocks_; }

  // At a look that is due: whether the focus is to be taken back now. A take too soon
  // after the last one puts the look off until the next may be made.
  enum class Focus : uint8_t { Keep, TakeNow, PutOff };
  Focus focusAt(uint64_t nowClocks);

  // What the look found of the grabs; the lock holds only with both.
  void grabsFound(uint64_t nowClocks, Grabs grabs);
  bool held() const { return held_; }
  // Released: nothing holds.
  void letGo() { held_ = false; }

 private:
  uint64_t nextCheckClocks_ = 0;
  bool held_ = false;
  bool takeFocus_ = false;
  // When the toy last took the focus back, if it did.
  bool tookFocus_ = false;
  uint64_t tookFocusClocks_ = 0;
};

}  // namespace keytoy
