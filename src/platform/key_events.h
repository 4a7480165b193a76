// Key event sequences that a PC keyboard sends for keys that are not a plain make code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace keytoy {

// Whether a Ctrl key is held with a key, for the keys whose code depends on it.
enum class CtrlKey : uint8_t { Up, Held };

// The Pause key: alone it arrives as Ctrl+NumLock behind an 0xE1 prefix (the pause
// request); with Ctrl held it is Ctrl+Break, ScrollLock's code behind an 0xE0 prefix.
// It sends its release at once, as the PC keyboard does.
void appendPauseKeyEvents(CtrlKey ctrl, std::vector<KeyEvent>& events);

}  // namespace keytoy
