#include "platform/sdl/sdl_keymap.h"

#include <SDL.h>

namespace keytoy {

// SDL numbers its scancodes by the USB usage ids of the keyboard page, so a scancode
// is the place's usage id as it stands; these keys check it across the table.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_0 == 0x27 && SDL_SCANCODE_CAPSLOCK == 0x39);
static_assert(SDL_SCANCODE_NONUSHASH == kUsageNonUsHash && SDL_SCANCODE_PAUSE == kUsagePause);
static_assert(SDL_SCANCODE_KP_EQUALS == 0x67 && SDL_SCANCODE_INTERNATIONAL1 == 0x87);
static_assert(SDL_SCANCODE_SYSREQ == kUsageSysReq && SDL_SCANCODE_RGUI == 0xE7);

}  // namespace keytoy
