// What the program and its page (web/page.js) must read alike: the numbers of the events
// the page queues, the bits it packs the lock states in, and the program's clock read
// from the page's. The page knows none of them by itself: the program hands it the
// numbers as it starts, and the page asks the program for its clock (web_host.cpp), so
// that the two cannot drift apart.
//
// Plain C++, so that the tests run it natively.
#pragma once

#include <cstdint>

namespace keytoy {

enum PageEvent : int {
  kNoEvent = 0,
  kKeyEvent = 1,      // fields: down, Ctrl held, lock states; and the code
  kKeyboardLost = 2,  // the page lost the keyboard: held keys will send no release
  kOutputSize = 3,    // fields: the page's size in device pixels
  kStartAgain = 4,    // the end screen's button
};

// The lock states of a key event, as getModifierState() tells them.
constexpr int kPageNumLock = 1;
constexpr int kPageCapsLock = 2;

// The program's clock so long after the run's start on the page's clock, which counts in
// milliseconds: to the nearest clock, as the headless back end reads a script's times,
// so that a key the page gets at a given millisecond falls on the same clock there. The
// page's clock may stand a little before the start; that counts as the start.
uint64_t pageClocksAfter(double elapsedMilliseconds);

}  // namespace keytoy
