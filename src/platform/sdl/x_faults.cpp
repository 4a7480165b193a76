#include "platform/sdl/x_faults.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace keytoy {

namespace {

void (*connectionLostHandler)() = nullptr;

int onProtocolError(Display* /*display*/, XErrorEvent* /*error*/) {
  // A request on a window that another program destroyed a moment ago fails; the
  // destruction itself comes as an event. No other error of the toy's requests is worth
  // ending a child's game over.
  return 0;
}

int onIoError(Display* /*display*/) {
  if (connectionLostHandler) connectionLostHandler();
  return 0;
}

void goOnDead(Display* /*display*/, void* /*unused*/) {}

}  // namespace

void catchXFaults() {
  XSetErrorHandler(onProtocolError);
  XSetIOErrorHandler(onIoError);
}

void onDisplayConnectionLost(void (*handler)()) {
  connectionLostHandler = handler;
}

void keepGoingWhenLost(void* display) {
  XSetIOErrorExitHandler(static_cast<Display*>(display), goOnDead, nullptr);
}

void keepGoingWhenLost(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    keepGoingWhenLost(info.info.x11.display);
}

bool destroysXWindow(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || window == nullptr) return false;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& xevent = message->msg.x11.event;
  if (xevent.type != DestroyNotify) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  return xevent.xdestroywindow.window == info.info.x11.window;
}

void tellSdlTheXWindowIsUnmapped(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = info.info.x11.display;
  unmapped.xunmap.event = info.info.x11.window;
  unmapped.xunmap.window = info.info.x11.window;
  // Should SDL not wait, the event is read later as one about a window SDL no longer
  // has, and passed over.
  XPutBackEvent(info.info.x11.display, &unmapped);
}

}  // namespace keytoy
