// The lock of full-screen mode: the keyboard and the pointer held by the toy's window,
// so that no key reaches the window manager or another program and the pointer stays
// hidden inside the window. SDL asks for the grabs; on X11 the lock also asks the server
// itself whether they hold (SDL does not check), takes them again until they do, and
// after a loss of focus raises the window and takes the focus back. A window that
// another program minimised or unmapped is shown again, full screen, and one that no
// window manager frames any more (it ended) covers its screen by itself. SDL-free
// header.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/sdl/display_system.h"
#include "platform/sdl/grab_schedule.h"

struct SDL_Window;

namespace keytoy {

class InputLock {
 public:
  InputLock() = default;
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;
  ~InputLock() { release(); }

  // Takes the keyboard and the pointer for the window and keeps them until release().
  void engage(SDL_Window* window, DisplaySystem system, uint64_t nowClocks);
  void release();
  bool engaged() const { return window_ != nullptr; }

  // The window lost the focus: take it back, and the grabs with it, at the next check.
  void focusLost() { schedule_.focusLost(); }
  // The window was shown, hidden or got the focus: look at it at the next check.
  void checkSoon() { schedule_.checkSoon(); }

  // The monotonic clock of the next check; kNoDeadline when not engaged.
  uint64_t nextCheckClocks() const { return engaged() ? schedule_.nextCheckClocks() : kNoDeadline; }
  // Checks the grabs if a check is due, and takes them again where they do not hold.
  void checkIfDue(uint64_t nowClocks);
  // Whether both grabs held at the last check.
  bool held() const { return schedule_.held(); }

 private:
  Grabs grabOnServer();
  // Elsewhere (Wayland) SDL's word is all there is; asking again costs nothing.
  Grabs grabThroughSdl();
  // Shows the window again where it is not shown, and covers its screen with it where
  // the window manager does not.
  void keepOnScreen();
  // Asks the window manager to show the window full screen, as the window system's
  // conventions for window managers (EWMH) have a program ask.
  void askForFullScreen();

  SDL_Window* window_ = nullptr;
  void* x11Display_ = nullptr;  // the X connection SDL drew the window on; null elsewhere
  unsigned long x11Window_ = 0;
  GrabSchedule schedule_;
};

}  // namespace keytoy
