// The keyboard of the browser: its keydown and keyup events turned into the key events a
// PC keyboard would have sent, with the lock states the browser tells. Plain C++, so
// that it runs without a browser too.
#pragma once

#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/key_positions.h"

namespace keytoy {

struct PageKey {
  bool down = true;
  std::string_view code;  // KeyboardEvent.code: the key's place
  bool ctrlHeld = false;  // matters only for Pause
  // getModifierState("NumLock") and ("CapsLock") of the event.
  bool numLock = false;
  bool capsLock = false;
};

class PageKeyboard {
 public:
  // A key went down or up. The browser's repeats of a held key are further downs, as on
  // the desktop; keys a PC keyboard lacks send nothing.
  void key(const PageKey& key, std::vector<KeyEvent>& out);
  // The page lost the keyboard: every key still down is released, since the browser
  // will send no release for it.
  void keyboardLost(std::vector<KeyEvent>& out) { keys_.releaseAll(out); }
  void reset() { keys_.reset(); }

 private:
  KeyPositionTranslator keys_;
};

}  // namespace keytoy
