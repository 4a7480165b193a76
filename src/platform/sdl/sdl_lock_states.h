// The NumLock and CapsLock states as SDL keeps them, toggled by the lock keys SDL sees:
// all there is where the X server's own lock states cannot be read (Wayland), and what a
// key event carries until the X server's are known (lock_lights.h).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace keytoy {

// The kLockFlags of SDL's key modifiers.
uint8_t lockFlagsOfSdlModifiers(unsigned sdlModifiers);

// The lock states as they stood just before the key. SDL has already toggled a lock
// key's own state when the key's first press arrives, so for that press the state
// before is the other one; a held lock key's repeats toggle nothing.
uint8_t sdlLocksBefore(const SDL_KeyboardEvent& key);

}  // namespace keytoy
