// The keys of a PC keyboard by their place, shared by every back end that reads a real
// keyboard. A key's place is named by its USB HID usage id on the keyboard page, which
// is what SDL's scancodes are and what a browser's KeyboardEvent.code names; each place
// has the scan code set 1 make code the PC keyboard sends for it. So the quit key's Q is
// the key in the Q place on every layout, and every back end sends the same scan codes
// for the same key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/key_events.h"

namespace keytoy {

struct Set1Key {
  uint8_t scanCode = 0;   // make code without its prefix byte
  bool extended = false;  // the PC keyboard sends an 0xE0 prefix before it
};

// Usage ids that need a name of their own outside the table.
constexpr int kUsagePause = 0x48;
constexpr int kUsageCapsLock = 0x39;
constexpr int kUsageNumLock = 0x53;
constexpr int kUsageNonUsHash = 0x32;  // the ISO key beside Enter
constexpr int kUsageSysReq = 0x9A;

// The set-1 key in the place of a usage id; none for keys a PC keyboard lacks and for
// Pause, which sends a sequence of its own (KeyPositionTranslator).
std::optional<Set1Key> set1KeyForUsage(int usage);
// Every usage id that has a set-1 key, in the table's order.
std::vector<int> usagesWithSet1Keys();

// Turns key downs and ups by place into the key events a PC keyboard would have sent.
// It keeps the set of keys it has reported down, so that the program never sees the
// release of a key it did not see go down, and so that keys held while the toy loses
// the keyboard can be released.
class KeyPositionTranslator {
 public:
  // A key went down; the window system's repeats of a held key are further downs, as
  // the PC's typematic repeat sends them. Ctrl matters only for Pause.
  void keyDown(int usage, CtrlKey ctrl, std::vector<KeyEvent>& out);
  void keyUp(int usage, std::vector<KeyEvent>& out);
  // Releases every key still down, oldest code first: the toy lost the keyboard, and
  // the releases will never come.
  void releaseAll(std::vector<KeyEvent>& out);
  void reset() { held_ = {}; }

 private:
  static size_t heldIndex(Set1Key key) { return (key.extended ? 0x80u : 0u) | key.scanCode; }
  std::array<bool, 256> held_{};
};

}  // namespace keytoy
