#include "platform/key_positions.h"

#include "platform/key_events.h"
#include "platform/scan_codes.h"

namespace keytoy {

namespace {

struct KeyPosition {
  int usage;  // the USB HID usage id on the keyboard page
  uint8_t scanCode;
  bool extended;
};

constexpr bool kPlain = false;
constexpr bool kExtended = true;

// The keys of a PC keyboard with 104 or 105 keys, plus the Japanese and Brazilian
// extra keys, in the order of their usage ids. Pause is missing on purpose.
constexpr KeyPosition kKeyPositions[] = {
    {0x04, 0x1E, kPlain},             // A
    {0x05, 0x30, kPlain},             // B
    {0x06, 0x2E, kPlain},             // C
    {0x07, 0x20, kPlain},             // D
    {0x08, 0x12, kPlain},             // E
    {0x09, 0x21, kPlain},             // F
    {0x0A, 0x22, kPlain},             // G
    {0x0B, 0x23, kPlain},             // H
    {0x0C, 0x17, kPlain},             // I
    {0x0D, 0x24, kPlain},             // J
    {0x0E, 0x25, kPlain},             // K
    {0x0F, 0x26, kPlain},             // L
    {0x10, 0x32, kPlain},             // M
    {0x11, 0x31, kPlain},             // N
    {0x12, 0x18, kPlain},             // O
    {0x13, 0x19, kPlain},             // P
    {0x14, kScanQ, kPlain},           // Q
    {0x15, 0x13, kPlain},             // R
    {0x16, 0x1F, kPlain},             // S
    {0x17, 0x14, kPlain},             // T
    {0x18, 0x16, kPlain},             // U
    {0x19, 0x2F, kPlain},             // V
    {0x1A, 0x11, kPlain},             // W
    {0x1B, 0x2D, kPlain},             // X
    {0x1C, 0x15, kPlain},             // Y
    {0x1D, 0x2C, kPlain},             // Z
    {0x1E, 0x02, kPlain},             // 1
    {0x1F, 0x03, kPlain},             // 2
    {0x20, 0x04, kPlain},             // 3
    {0x21, 0x05, kPlain},             // 4
    {0x22, 0x06, kPlain},             // 5
    {0x23, 0x07, kPlain},             // 6
    {0x24, 0x08, kPlain},             // 7
    {0x25, 0x09, kPlain},             // 8
    {0x26, 0x0A, kPlain},             // 9
    {0x27, 0x0B, kPlain},             // 0
    {0x28, 0x1C, kPlain},             // Enter
    {0x29, 0x01, kPlain},             // Escape
    {0x2A, 0x0E, kPlain},             // Backspace
    {0x2B, 0x0F, kPlain},             // Tab
    {0x2C, 0x39, kPlain},             // Space
    {0x2D, 0x0C, kPlain},             // -
    {0x2E, 0x0D, kPlain},             // =
    {0x2F, 0x1A, kPlain},             // [
    {0x30, 0x1B, kPlain},             // ]
    {0x31, 0x2B, kPlain},             // backslash, in its US place
    {0x32, 0x2B, kPlain},             // the ISO key beside Enter, which sits at 0x2B too
    {0x33, 0x27, kPlain},             // ;
    {0x34, 0x28, kPlain},             // '
    {0x35, 0x29, kPlain},             // `
    {0x36, 0x33, kPlain},             // ,
    {0x37, 0x34, kPlain},             // .
    {0x38, 0x35, kPlain},             // /
    {0x39, kScanCapsLock, kPlain},    // CapsLock
    {0x3A, 0x3B, kPlain},             // F1
    {0x3B, 0x3C, kPlain},             // F2
    {0x3C, 0x3D, kPlain},             // F3
    {0x3D, 0x3E, kPlain},             // F4
    {0x3E, 0x3F, kPlain},             // F5
    {0x3F, 0x40, kPlain},             // F6
    {0x40, 0x41, kPlain},             // F7
    {0x41, 0x42, kPlain},             // F8
    {0x42, 0x43, kPlain},             // F9
    {0x43, 0x44, kPlain},             // F10
    {0x44, 0x57, kPlain},             // F11
    {0x45, 0x58, kPlain},             // F12
    {0x46, 0x37, kExtended},          // PrtSc
    {0x47, kScanScrollLock, kPlain},  // ScrollLock
    {0x49, 0x52, kExtended},          // Insert
    {0x4A, 0x47, kExtended},          // Home
    {0x4B, 0x49, kExtended},          // PageUp
    {0x4C, 0x53, kExtended},          // Delete
    {0x4D, 0x4F, kExtended},          // End
    {0x4E, 0x51, kExtended},          // PageDown
    {0x4F, 0x4D, kExtended},          // Right
    {0x50, 0x4B, kExtended},          // Left
    {0x51, 0x50, kExtended},          // Down
    {0x52, 0x48, kExtended},          // Up
    {0x53, kScanNumLock, kPlain},     // NumLock
    {0x54, 0x35, kExtended},          // keypad /
    {0x55, 0x37, kPlain},             // keypad *
    {0x56, 0x4A, kPlain},             // keypad -
    {0x57, 0x4E, kPlain},             // keypad +
    {0x58, 0x1C, kExtended},          // keypad Enter
    {0x59, 0x4F, kPlain},             // keypad 1
    {0x5A, 0x50, kPlain},             // keypad 2
    {0x5B, 0x51, kPlain},             // keypad 3
    {0x5C, 0x4B, kPlain},             // keypad 4
    {0x5D, 0x4C, kPlain},             // keypad 5
    {0x5E, 0x4D, kPlain},             // keypad 6
    {0x5F, 0x47, kPlain},             // keypad 7
    {0x60, 0x48, kPlain},             // keypad 8
    {0x61, 0x49, kPlain},             // keypad 9
    {0x62, 0x52, kPlain},             // keypad 0
    {0x63, 0x53, kPlain},             // keypad .
    {0x64, 0x56, kPlain},             // the ISO key beside left Shift
    {0x65, 0x5D, kExtended},          // Menu
    {0x67, 0x59, kPlain},             // keypad =
    {0x85, 0x7E, kPlain},             // keypad ,
    {0x87, 0x73, kPlain},             // Ro
    {0x88, 0x70, kPlain},             // Katakana/Hiragana
    {0x89, 0x7D, kPlain},             // Yen
    {0x8A, 0x79, kPlain},             // Henkan
    {0x8B, 0x7B, kPlain},             // Muhenkan
    {0x9A, 0x54, kPlain},             // SysReq: Alt+PrtSc on keyboards that report it
    {0xE0, kScanCtrl, kPlain},        // left Ctrl
    {0xE1, kScanLeftShift, kPlain},   // left Shift
    {0xE2, kScanAlt, kPlain},         // left Alt
    {0xE3, 0x5B, kExtended},          // left GUI
    {0xE4, kScanCtrl, kExtended},     // right Ctrl
    {0xE5, kScanRightShift, kPlain},  // right Shift
    {0xE6, kScanAlt, kExtended},      // right Alt
    {0xE7, 0x5C, kExtended},          // right GUI
};

}  // namespace

std::optional<Set1Key> set1KeyForUsage(int usage) {
  for (const KeyPosition& entry : kKeyPositions) {
    if (entry.usage == usage) return Set1Key{entry.scanCode, entry.extended};
  }
  return std::nullopt;
}

std::vector<int> usagesWithSet1Keys() {
  std::vector<int> usages;
  for (const KeyPosition& entry : kKeyPositions) usages.push_back(entry.usage);
  return usages;
}

void KeyPositionTranslator::keyDown(int usage, CtrlKey ctrl, std::vector<KeyEvent>& out) {
  // Window systems report Pause as a down only on some machines, and the PC keyboard
  // sends its release at once anyway, so the whole sequence goes out on the down.
  if (usage == kUsagePause) {
    appendPauseKeyEvents(ctrl, out);
    return;
  }
  std::optional<Set1Key> key = set1KeyForUsage(usage);
  if (!key) return;
  held_[heldIndex(*key)] = true;
  out.push_back(KeyEvent{key->scanCode, KeyMotion::Down, prefixFor(key->extended)});
}

void KeyPositionTranslator::keyUp(int usage, std::vector<KeyEvent>& out) {
  std::optional<Set1Key> key = set1KeyForUsage(usage);
  if (!key || !held_[heldIndex(*key)]) return;
  held_[heldIndex(*key)] = false;
  out.push_back(KeyEvent{key->scanCode, KeyMotion::Up, prefixFor(key->extended)});
}

void KeyPositionTranslator::releaseAll(std::vector<KeyEvent>& out) {
  for (size_t index = 0; index < held_.size(); ++index) {
    if (!held_[index]) continue;
    held_[index] = false;
    out.push_back(
        KeyEvent{static_cast<uint8_t>(index & 0x7F), KeyMotion::Up, prefixFor(index >= 0x80)});
  }
}

}  // namespace keytoy
