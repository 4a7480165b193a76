// The browser's names for the keyboard's places: KeyboardEvent.code names the key by
// where it sits, whatever the layout prints on it, as a USB usage id does. Each name is
// turned into that usage id, so that the browser finds the same scan code for a key as
// the desktop does (key_positions.h). Plain C++, with no browser in it, so that it
// builds natively too.
#pragma once

#include <string_view>
#include <vector>

namespace keytoy {

struct DomKeyCode {
  std::string_view code;  // as KeyboardEvent.code spells it
  int usage;              // the USB HID usage id on the keyboard page
};

// The usage id of a KeyboardEvent.code, or 0 for a key without one (media keys, Fn).
int usageForDomCode(std::string_view code);
// Every name it knows, in the order of the usage ids: the table usageForDomCode reads.
const std::vector<DomKeyCode>& domKeyCodes();

}  // namespace keytoy
