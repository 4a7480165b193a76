// The keyboard of the desktop: SDL scancodes turned into the PC keyboard's scan code
// set 1. Scancodes name a key by its place on the keyboard, not by the letter printed
// on it, so the quit key's Q is the key in the Q place on every layout. This header is
// SDL-free: a scancode is passed as the plain number SDL gives it (the USB usage id),
// and the places are the seam's (key_positions.h), which every back end shares.
#pragma once

#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/key_positions.h"

namespace keytoy {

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
  void keyDown(int sdlScancode, bool ctrlHeld, std::vector<KeyEvent>& out) {
    keys_.keyDown(sdlScancode, ctrlHeld, out);
  }
  void keyUp(int sdlScancode, std::vector<KeyEvent>& out) { keys_.keyUp(sdlScancode, out); }
  // Releases every key still down, oldest code first: the window lost the keyboard, and
  // the releases will never come.
  void releaseAll(std::vector<KeyEvent>& out) { keys_.releaseAll(out); }
  void reset() { keys_.reset(); }

 private:
  KeyPositionTranslator keys_;
};

}  // namespace keytoy
