#include "platform/sdl/sdl_lock_states.h"

#include "platform/scan_codes.h"

namespace keytoy {

uint8_t lockFlagsOfSdlModifiers(unsigned sdlModifiers) {
  uint8_t flags = 0;
  if (sdlModifiers & KMOD_NUM) flags |= kFlagNumLock;
  if (sdlModifiers & KMOD_CAPS) flags |= kFlagCapsLock;
  return flags;
}

uint8_t sdlLocksBefore(const SDL_KeyboardEvent& key) {
  uint8_t locks = lockFlagsOfSdlModifiers(key.keysym.mod);
  if (key.type == SDL_KEYDOWN && key.repeat == 0) {
    if (key.keysym.scancode == SDL_SCANCODE_NUMLOCKCLEAR) locks ^= kFlagNumLock;
    if (key.keysym.scancode == SDL_SCANCODE_CAPSLOCK) locks ^= kFlagCapsLock;
  }
  return locks;
}

}  // namespace keytoy
