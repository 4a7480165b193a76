// The NumLock and CapsLock states as the X server keeps them, which are what the
// keyboard's lights show. SDL keeps lock states of its own, toggled by the lock keys it
// sees; they drift from the lights whenever a lock changes without a key press that SDL
// sees (another program sets a lock, as a NumLock setter at login does), and then the
// quit key would go by lights that are not lit. So on X11 every key takes the lock
// states from the X server's own key event, which carries the modifiers as they stood
// just before the key. The lights are known by their names, "Num Lock" and "Caps Lock":
// the modifier that lights each one is the server's to say, and it changes when the key
// map does (xmodmap can move NumLock from Mod2 to Mod3 mid-run). SDL-free header.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/sdl/display_system.h"

struct SDL_Window;
union SDL_Event;

namespace keytoy {

class LockLights {
 public:
  // Watches the X connection the window is on; elsewhere (Wayland) it stays detached,
  // and SDL's lock states are all there is.
  void attach(SDL_Window* window, DisplaySystem system);
  void detach();

  // Every event SDL delivers passes through here before it is handled: the X server's
  // key event comes just before the key event SDL makes of it.
  void see(const SDL_Event& event);
  // The lock states (kLockFlags) just before the SDL key event being handled; called
  // once for each. Nullopt when detached.
  std::optional<uint8_t> forKey();
  // The lock states the server holds now; nullopt when detached.
  std::optional<uint8_t> now() const;

 private:
  uint8_t flagsOfModifiers(unsigned modifiers) const;
  // Asks the server which modifiers light each light now.
  void learnTheLightsModifiers();

  void* display_ = nullptr;  // the Display* SDL drew the window on
  unsigned numLockModifiers_ = 0;
  unsigned capsLockModifiers_ = 0;
  unsigned long wakeUpAtom_ = 0;  // the Atom of SDL's messages that end its own waits
  // The modifiers of the X key event just seen, until the SDL key event made of it.
  std::optional<unsigned> keyModifiers_;
};

}  // namespace keytoy
