#include "platform/sdl/input_lock.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace keytoy {

namespace {

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

void InputLock::engage(SDL_Window* window, DisplaySystem system, uint64_t nowClocks) {
  release();
  window_ = window;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (system == DisplaySystem::X11 && SDL_GetWindowWMInfo(window, &info) &&
      info.subsystem == SDL_SYSWM_X11) {
    x11Display_ = info.info.x11.display;
    x11Window_ = info.info.x11.window;
  }
  SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
  // On X the lock takes the pointer itself. SDL's own pointer grab there blocks for up
  // to five seconds, in whatever call asks for it (the focus events among them), while
  // another program holds the pointer: a menu mid-click would freeze the toy's first
  // picture, and then SDL would never try again.
  if (!x11Display_) SDL_SetWindowMouseGrab(window, SDL_TRUE);
  schedule_.checkSoon();
  checkIfDue(nowClocks);
}

void InputLock::release() {
  if (!window_) return;
  SDL_SetWindowMouseGrab(window_, SDL_FALSE);
  SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
  if (x11Display_) {
    auto* display = static_cast<Display*>(x11Display_);
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
  }
  window_ = nullptr;
  x11Display_ = nullptr;
  x11Window_ = 0;
  schedule_.letGo();
}

void InputLock::checkIfDue(uint64_t nowClocks) {
  if (!window_ || !schedule_.due(nowClocks)) return;
  switch (schedule_.focusAt(nowClocks)) {
    case GrabSchedule::Focus::PutOff:
      return;
    case GrabSchedule::Focus::TakeNow:
      SDL_RaiseWindow(window_);
      SDL_SetWindowInputFocus(window_);
      break;
    case GrabSchedule::Focus::Keep:
      break;
  }
  Grabs grabs;
  if (x11Display_) {
    keepOnScreen();
    grabs = grabOnServer();
  } else {
    grabs = grabThroughSdl();
  }
  schedule_.grabsFound(nowClocks, grabs);
}

Grabs InputLock::grabThroughSdl() {
  if (!SDL_GetWindowKeyboardGrab(window_)) SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
  if (!SDL_GetWindowMouseGrab(window_)) SDL_SetWindowMouseGrab(window_, SDL_TRUE);
  return Grabs{SDL_GetWindowKeyboardGrab(window_) == SDL_TRUE,
               SDL_GetWindowMouseGrab(window_) == SDL_TRUE};
}

Grabs InputLock::grabOnServer() {
  // A grab the toy already holds is taken again without a change of focus, so asking
  // is also how to learn whether it holds. The pointer is confined to the window, on
  // whichever monitor it is, and keeps the window's (hidden) cursor.
  auto* display = static_cast<Display*>(x11Display_);
  Window window = x11Window_;
  int keyboard = XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  int pointer = XGrabPointer(display, window, True, kPointerEvents, GrabModeAsync, GrabModeAsync,
                             window, None, CurrentTime);
  return Grabs{keyboard == GrabSuccess, pointer == GrabSuccess};
}

void InputLock::keepOnScreen() {
  auto* display = static_cast<Display*>(x11Display_);
  Window window = x11Window_;
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return;
  if (attributes.map_state != IsViewable) {
    // Minimised or unmapped from outside: a map asks the window manager to show it
    // again, and the focus is taken back once it shows. Until then the grabs fail.
    XMapRaised(display, window);
    XFlush(display);
    schedule_.takeFocus();
    return;
  }
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  bool covers = x == bounds.x && y == bounds.y && attributes.width == bounds.w &&
                attributes.height == bounds.h;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) == 0) return;
  if (children) XFree(children);
  if (parent != root) {
    // A window manager frames it. One that took the window back after it was unmapped
    // from outside may show it as a plain window; it is asked for full screen again.
    if (!covers) askForFullScreen();
    return;
  }
  // No window manager frames it (it ended, or there is none), which left the window at
  // its windowed size. It covers its screen itself then, in front of every other window.
  if (!covers) {
    XMoveResizeWindow(display, window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
  }
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XFlush(display);
}

void InputLock::askForFullScreen() {
  auto* display = static_cast<Display*>(x11Display_);
  constexpr long kAddState = 1;
  constexpr long kFromApplication = 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x11Window_;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kAddState;
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = kFromApplication;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace keytoy
