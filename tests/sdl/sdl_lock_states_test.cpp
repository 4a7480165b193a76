#include "platform/sdl/sdl_lock_states.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scan_codes.h"

namespace keytoy {
namespace {

SDL_KeyboardEvent keyEvent(Uint32 type, SDL_Scancode scancode, Uint16 modifiers, Uint8 repeat) {
  SDL_KeyboardEvent key{};
  key.type = type;
  key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  key.repeat = repeat;
  key.keysym.scancode = scancode;
  key.keysym.mod = modifiers;
  return key;
}

// SDL's modifiers on a key event are its lock states after the key: a lock key's first
// press has already toggled its own. Where SDL's are all there is (Wayland), the toy
// takes the states before the key, which its quit key goes by.
TEST(SdlLockStates, AreThoseBeforeTheKeyWhichOnlyALockKeysFirstPressToggles) {
  struct Case {
    const char* what;
    Uint32 type;
    SDL_Scancode scancode;
    Uint16 modifiers;  // as SDL gives them with the event
    Uint8 repeat;
    uint8_t before;
  };
  const Case cases[] = {
      {"NumLock pressed, turning it on", SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, 0, 0},
      {"NumLock pressed, turning it off", SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, 0,
       kFlagNumLock},
      {"NumLock held down", SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, 1, kFlagNumLock},
      {"NumLock let go", SDL_KEYUP, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, 0, kFlagNumLock},
      {"CapsLock pressed, turning it on", SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS | KMOD_NUM,
       0, kFlagNumLock},
      {"CapsLock held down", SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, 1, kFlagCapsLock},
      {"CapsLock held down, turned off", SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, 1, 0},
      {"Q with both on and Ctrl held", SDL_KEYDOWN, SDL_SCANCODE_Q,
       KMOD_NUM | KMOD_CAPS | KMOD_LCTRL, 0, kLockFlags},
      {"Q held down with CapsLock on", SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_CAPS, 1, kFlagCapsLock},
      {"Q with both off", SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_LSHIFT | KMOD_LALT, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sdlLocksBefore(keyEvent(c.type, c.scancode, c.modifiers, c.repeat)), c.before);
  }
}

}  // namespace
}  // namespace keytoy
