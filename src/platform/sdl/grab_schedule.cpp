#include "platform/sdl/grab_schedule.h"

namespace keytoy {

namespace {

// Until the grabs hold they are tried this often: a launcher or a menu that started the
// toy may hold the keyboard for a moment after it went.
constexpr uint64_t kRetryClocks = kTimerHz / 10;
// Once they hold, a look this often finds a loss no event told of: a loss that events
// tell of (focus, mapping) is looked at at once, so this only has to catch the rare
// silent one, and every look wakes the toy in its key waits.
constexpr uint64_t kRecheckClocks = 2 * kTimerHz;
// A loss of focus is answered at once, but the focus is taken back no more often than
// this: where another program takes it as often as the toy takes it back (a
// full-screen program of its own, or a second copy of the toy that the one-copy rule
// missed), the two would otherwise trade it as fast as the server carries their
// requests, and keep a processor busy doing so.
constexpr uint64_t kFocusTakeIntervalClocks = kTimerHz / 10;

}  // namespace

GrabSchedule::Focus GrabSchedule::focusAt(uint64_t nowClocks) {
  if (!takeFocus_) return Focus::Keep;
  if (tookFocus_ && nowClocks < tookFocusClocks_ + kFocusTakeIntervalClocks) {
    nextCheckClocks_ = tookFocusClocks_ + kFocusTakeIntervalClocks;
    return Focus::PutOff;
  }
  takeFocus_ = false;
  tookFocus_ = true;
  tookFocusClocks_ = nowClocks;
  return Focus::TakeNow;
}

void GrabSchedule::grabsFound(uint64_t nowClocks, Grabs grabs) {
  held_ = grabs.keyboard && grabs.pointer;
  nextCheckClocks_ = nowClocks + (held_ ? kRecheckClocks : kRetryClocks);
}

}  // namespace keytoy
