#include "platform/sdl/sdl_keymap.h"

#include <SDL.h>

#include "platform/key_events.h"
#include "platform/scan_codes.h"

namespace keytoy {

namespace {

struct KeymapEntry {
  SDL_Scancode sdl;
  uint8_t scanCode;
  bool extended;
};

constexpr bool kPlain = false;
constexpr bool kExtended = true;

// The keys of a PC keyboard with 104 or 105 keys, plus the Japanese and Brazilian
// extra keys, in the order of SDL's scancodes. Pause is missing on purpose.
constexpr KeymapEntry kKeymap[] = {
    {SDL_SCANCODE_A, 0x1E, kPlain},
    {SDL_SCANCODE_B, 0x30, kPlain},
    {SDL_SCANCODE_C, 0x2E, kPlain},
    {SDL_SCANCODE_D, 0x20, kPlain},
    {SDL_SCANCODE_E, 0x12, kPlain},
    {SDL_SCANCODE_F, 0x21, kPlain},
    {SDL_SCANCODE_G, 0x22, kPlain},
    {SDL_SCANCODE_H, 0x23, kPlain},
    {SDL_SCANCODE_I, 0x17, kPlain},
    {SDL_SCANCODE_J, 0x24, kPlain},
    {SDL_SCANCODE_K, 0x25, kPlain},
    {SDL_SCANCODE_L, 0x26, kPlain},
    {SDL_SCANCODE_M, 0x32, kPlain},
    {SDL_SCANCODE_N, 0x31, kPlain},
    {SDL_SCANCODE_O, 0x18, kPlain},
    {SDL_SCANCODE_P, 0x19, kPlain},
    {SDL_SCANCODE_Q, kScanQ, kPlain},
    {SDL_SCANCODE_R, 0x13, kPlain},
    {SDL_SCANCODE_S, 0x1F, kPlain},
    {SDL_SCANCODE_T, 0x14, kPlain},
    {SDL_SCANCODE_U, 0x16, kPlain},
    {SDL_SCANCODE_V, 0x2F, kPlain},
    {SDL_SCANCODE_W, 0x11, kPlain},
    {SDL_SCANCODE_X, 0x2D, kPlain},
    {SDL_SCANCODE_Y, 0x15, kPlain},
    {SDL_SCANCODE_Z, 0x2C, kPlain},
    {SDL_SCANCODE_1, 0x02, kPlain},
    {SDL_SCANCODE_2, 0x03, kPlain},
    {SDL_SCANCODE_3, 0x04, kPlain},
    {SDL_SCANCODE_4, 0x05, kPlain},
    {SDL_SCANCODE_5, 0x06, kPlain},
    {SDL_SCANCODE_6, 0x07, kPlain},
    {SDL_SCANCODE_7, 0x08, kPlain},
    {SDL_SCANCODE_8, 0x09, kPlain},
    {SDL_SCANCODE_9, 0x0A, kPlain},
    {SDL_SCANCODE_0, 0x0B, kPlain},
    {SDL_SCANCODE_RETURN, 0x1C, kPlain},
    {SDL_SCANCODE_ESCAPE, 0x01, kPlain},
    {SDL_SCANCODE_BACKSPACE, 0x0E, kPlain},
    {SDL_SCANCODE_TAB, 0x0F, kPlain},
    {SDL_SCANCODE_SPACE, 0x39, kPlain},
    {SDL_SCANCODE_MINUS, 0x0C, kPlain},
    {SDL_SCANCODE_EQUALS, 0x0D, kPlain},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, kPlain},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, kPlain},
    {SDL_SCANCODE_BACKSLASH, 0x2B, kPlain},
    {SDL_SCANCODE_NONUSHASH, 0x2B, kPlain},  // the ISO key beside Enter sits at 0x2B too
    {SDL_SCANCODE_SEMICOLON, 0x27, kPlain},
    {SDL_SCANCODE_APOSTROPHE, 0x28, kPlain},
    {SDL_SCANCODE_GRAVE, 0x29, kPlain},
    {SDL_SCANCODE_COMMA, 0x33, kPlain},
    {SDL_SCANCODE_PERIOD, 0x34, kPlain},
    {SDL_SCANCODE_SLASH, 0x35, kPlain},
    {SDL_SCANCODE_CAPSLOCK, kScanCapsLock, kPlain},
    {SDL_SCANCODE_F1, 0x3B, kPlain},
    {SDL_SCANCODE_F2, 0x3C, kPlain},
    {SDL_SCANCODE_F3, 0x3D, kPlain},
    {SDL_SCANCODE_F4, 0x3E, kPlain},
    {SDL_SCANCODE_F5, 0x3F, kPlain},
    {SDL_SCANCODE_F6, 0x40, kPlain},
    {SDL_SCANCODE_F7, 0x41, kPlain},
    {SDL_SCANCODE_F8, 0x42, kPlain},
    {SDL_SCANCODE_F9, 0x43, kPlain},
    {SDL_SCANCODE_F10, 0x44, kPlain},
    {SDL_SCANCODE_F11, 0x57, kPlain},
    {SDL_SCANCODE_F12, 0x58, kPlain},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, kExtended},
    {SDL_SCANCODE_SCROLLLOCK, kScanScrollLock, kPlain},
    {SDL_SCANCODE_INSERT, 0x52, kExtended},
    {SDL_SCANCODE_HOME, 0x47, kExtended},
    {SDL_SCANCODE_PAGEUP, 0x49, kExtended},
    {SDL_SCANCODE_DELETE, 0x53, kExtended},
    {SDL_SCANCODE_END, 0x4F, kExtended},
    {SDL_SCANCODE_PAGEDOWN, 0x51, kExtended},
    {SDL_SCANCODE_RIGHT, 0x4D, kExtended},
    {SDL_SCANCODE_LEFT, 0x4B, kExtended},
    {SDL_SCANCODE_DOWN, 0x50, kExtended},
    {SDL_SCANCODE_UP, 0x48, kExtended},
    {SDL_SCANCODE_NUMLOCKCLEAR, kScanNumLock, kPlain},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, kExtended},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, kPlain},
    {SDL_SCANCODE_KP_MINUS, 0x4A, kPlain},
    {SDL_SCANCODE_KP_PLUS, 0x4E, kPlain},
    {SDL_SCANCODE_KP_ENTER, 0x1C, kExtended},
    {SDL_SCANCODE_KP_1, 0x4F, kPlain},
    {SDL_SCANCODE_KP_2, 0x50, kPlain},
    {SDL_SCANCODE_KP_3, 0x51, kPlain},
    {SDL_SCANCODE_KP_4, 0x4B, kPlain},
    {SDL_SCANCODE_KP_5, 0x4C, kPlain},
    {SDL_SCANCODE_KP_6, 0x4D, kPlain},
    {SDL_SCANCODE_KP_7, 0x47, kPlain},
    {SDL_SCANCODE_KP_8, 0x48, kPlain},
    {SDL_SCANCODE_KP_9, 0x49, kPlain},
    {SDL_SCANCODE_KP_0, 0x52, kPlain},
    {SDL_SCANCODE_KP_PERIOD, 0x53, kPlain},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, kPlain},
    {SDL_SCANCODE_APPLICATION, 0x5D, kExtended},
    {SDL_SCANCODE_KP_EQUALS, 0x59, kPlain},
    {SDL_SCANCODE_KP_COMMA, 0x7E, kPlain},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, kPlain},  // Ro
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, kPlain},  // Katakana/Hiragana
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, kPlain},  // Yen
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, kPlain},  // Henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, kPlain},  // Muhenkan
    {SDL_SCANCODE_SYSREQ, 0x54, kPlain},          // Alt+PrtSc on keyboards that report it
    {SDL_SCANCODE_LCTRL, kScanCtrl, kPlain},
    {SDL_SCANCODE_LSHIFT, kScanLeftShift, kPlain},
    {SDL_SCANCODE_LALT, kScanAlt, kPlain},
    {SDL_SCANCODE_LGUI, 0x5B, kExtended},
    {SDL_SCANCODE_RCTRL, kScanCtrl, kExtended},
    {SDL_SCANCODE_RSHIFT, kScanRightShift, kPlain},
    {SDL_SCANCODE_RALT, kScanAlt, kExtended},
    {SDL_SCANCODE_RGUI, 0x5C, kExtended},
};

}  // namespace

std::optional<Set1Key> set1KeyForSdlScancode(int sdlScancode) {
  for (const KeymapEntry& entry : kKeymap) {
    if (entry.sdl == sdlScancode) return Set1Key{entry.scanCode, entry.extended};
  }
  return std::nullopt;
}

void KeyTranslator::keyDown(int sdlScancode, bool ctrlHeld, std::vector<KeyEvent>& out) {
  // SDL reports Pause as a down only on some systems, and the PC keyboard sends its
  // release at once anyway, so the whole sequence goes out on the down.
  if (sdlScancode == SDL_SCANCODE_PAUSE) {
    appendPauseKeyEvents(ctrlHeld, out);
    return;
  }
  std::optional<Set1Key> key = set1KeyForSdlScancode(sdlScancode);
  if (!key) return;
  held_[heldIndex(*key)] = true;
  out.push_back(KeyEvent{key->scanCode, key->extended, true});
}

void KeyTranslator::keyUp(int sdlScancode, std::vector<KeyEvent>& out) {
  std::optional<Set1Key> key = set1KeyForSdlScancode(sdlScancode);
  if (!key || !held_[heldIndex(*key)]) return;
  held_[heldIndex(*key)] = false;
  out.push_back(KeyEvent{key->scanCode, key->extended, false});
}

void KeyTranslator::releaseAll(std::vector<KeyEvent>& out) {
  for (size_t index = 0; index < held_.size(); ++index) {
    if (!held_[index]) continue;
    held_[index] = false;
    out.push_back(KeyEvent{static_cast<uint8_t>(index & 0x7F), index >= 0x80, false});
  }
}

}  // namespace keytoy
