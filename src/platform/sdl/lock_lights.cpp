#include "platform/sdl/lock_lights.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/scan_codes.h"

namespace keytoy {

namespace {

// SDL ends a wait of its own early by sending the window a client message through a
// second connection whenever an event is queued during the wait. With the window
// system's own events enabled, that message comes back as one more event, queued during
// the next wait, which sends the next message: each wake-up made the next, thousands a
// second for seconds at a time, costing the toy and the X server more than all the
// drawing. The messages say nothing, so they never reach the queue.
int dropWakeUpMessages(void* wakeUpAtom, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11) return 1;
  const XEvent& xevent = message->msg.x11.event;
  return !(xevent.type == ClientMessage &&
           xevent.xclient.message_type == *static_cast<const Atom*>(wakeUpAtom));
}

}  // namespace

void LockLights::attach(SDL_Window* window, DisplaySystem system) {
  detach();
  if (system != DisplaySystem::X11) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  auto* display = info.info.x11.display;
  display_ = display;
  learnTheLightsModifiers();
  // The window system's own events are how the X key events reach the toy.
  wakeUpAtom_ = XInternAtom(display, "_SDL_WAKEUP", False);
  SDL_SetEventFilter(dropWakeUpMessages, &wakeUpAtom_);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void LockLights::detach() {
  if (display_) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_SetEventFilter(nullptr, nullptr);
  }
  display_ = nullptr;
  keyModifiers_.reset();
}

void LockLights::see(const SDL_Event& event) {
  if (!display_ || event.type != SDL_SYSWMEVENT) return;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (!message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& xevent = message->msg.x11.event;
  // Any other event in between means that the next SDL key event is not made of this
  // one: SDL makes key events of its own when the window gets the focus back.
  if (xevent.type == KeyPress || xevent.type == KeyRelease) {
    keyModifiers_ = xevent.xkey.state;
  } else {
    keyModifiers_.reset();
    if (xevent.type == MappingNotify) learnTheLightsModifiers();
  }
}

void LockLights::learnTheLightsModifiers() {
  auto* display = static_cast<Display*>(display_);
  auto modifiersOf = [display](const char* name, unsigned usual) {
    XkbIndicatorMapRec map{};
    Bool found = False;
    // The map's mask is the real modifiers that light it, with its virtual ones (the
    // NumLock modifier) as the key map has them now.
    if (XkbGetNamedIndicator(display, XInternAtom(display, name, False), nullptr, nullptr, &map,
                             &found) &&
        found && map.mods.mask != 0)
      return static_cast<unsigned>(map.mods.mask);
    return usual;
  };
  // Without the keyboard extension's names, CapsLock is the Lock modifier and NumLock is
  // whichever modifier the NumLock key has.
  numLockModifiers_ = modifiersOf("Num Lock", XkbKeysymToModifiers(display, XK_Num_Lock));
  capsLockModifiers_ = modifiersOf("Caps Lock", LockMask);
}

std::optional<uint8_t> LockLights::forKey() {
  if (!display_) return std::nullopt;
  if (!keyModifiers_) return now();
  unsigned modifiers = *keyModifiers_;
  keyModifiers_.reset();
  return flagsOfModifiers(modifiers);
}

std::optional<uint8_t> LockLights::now() const {
  if (!display_) return std::nullopt;
  auto* display = static_cast<Display*>(display_);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned modifiers = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                &modifiers);
  return flagsOfModifiers(modifiers);
}

uint8_t LockLights::flagsOfModifiers(unsigned modifiers) const {
  uint8_t flags = 0;
  if (modifiers & capsLockModifiers_) flags |= kFlagCapsLock;
  if (modifiers & numLockModifiers_) flags |= kFlagNumLock;
  return flags;
}

}  // namespace keytoy
