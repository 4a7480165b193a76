// The keyboard of the desktop: SDL scancodes turned into the PC keyboard's scan code
// set 1. Scancodes name a key by its place on the keyboard, not by the letter printed
// on it, so the quit key's Q is the key in the Q place on every layout. This header is
// SDL-free: a scancode is passed as the plain number SDL gives it (the USB usage id).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace keytoy {

struct Set1Key {
  uint8_t scanCode = 0;   // make code without its prefix byte
  bool extended = false;  // the PC keyboard sends an 0xE0 prefix before it
};

// The set-1 key in the place of an SDL scancode; none for keys a PC keyboard lacks and
// for Pause, which sends a sequence of its own (KeyTranslator).
std::optional<Set1Key> set1KeyForSdlScancode(int sdlScancode);

// Turns SDL's key downs and ups into the key events a PC keyboard would have sent.
// It keeps the set of keys it has reported down, so that the program never sees the
// release of a key it did not see go down, and so that keys held while the window
// loses the keyboard can be released.
class KeyTranslator {
 public:
  // A key went down; SDL's repeats of a held key are further downs, as the PC's
  // typematic repeat sends them. ctrlHeld matters only for Pause.
  void keyDown(int sdlScancode, bool ctrlHeld, std::vector<KeyEvent>& out);
  void keyUp(int sdlScancode, std::vector<KeyEvent>& out);
  // Releases every key still down, oldest code first: the window lost the keyboard, and
  // the releases will never come.
  void releaseAll(std::vector<KeyEvent>& out);
  void reset() { held_ = {}; }

 private:
  static size_t heldIndex(Set1Key key) { return (key.extended ? 0x80u : 0u) | key.scanCode; }
  std::array<bool, 256> held_{};
};

}  // namespace keytoy
