// What a press reads as: the US-layout keystroke table of the PC keyboard BIOS. A key
// with a character code reads as that character; a key without one reads as character
// 0 followed by its extended code; a press the BIOS makes no keystroke of reads as "".
#include <array>

#include "platform/scan_codes.h"
#include "services/keyboard.h"

namespace keytoy {

namespace {

// A reading: 0 for none, 1..255 for a character, kExtended + code for "\0" + code.
constexpr int kExtended = 0x100;
constexpr int ext(int code) {
  return kExtended + code;
}

struct MainKey {
  int normal = 0;
  int shifted = 0;
  int ctrl = 0;
  int alt = 0;
  bool letter = false;  // CapsLock swaps its cases
};

constexpr MainKey letter(char lower, uint8_t scanCode) {
  return MainKey{lower, lower - 'a' + 'A', lower - 'a' + 1, ext(scanCode), true};
}

// The main block, 0x00..0x39, by make code: normal, Shift, Ctrl, Alt. Alt with a digit
// reads 120..129 in the order of the digit row, 1 first and 0 last; Ctrl+2 is the NUL
// keystroke, which reads as an extended code 3.
// clang-format off
constexpr std::array<MainKey, 0x3A> kMainBlock = {{
    {},                                                        // 0x00
    {27, 27, 27, 0},                                           // Esc
    {'1', '!', 0, ext(120)},  {'2', '@', ext(3), ext(121)},    // 0x02..
    {'3', '#', 0, ext(122)},  {'4', '$', 0, ext(123)},
    {'5', '%', 0, ext(124)},  {'6', '^', 30, ext(125)},
    {'7', '&', 0, ext(126)},  {'8', '*', 0, ext(127)},
    {'9', '(', 0, ext(128)},  {'0', ')', 0, ext(129)},
    {'-', '_', 31, ext(130)}, {'=', '+', 0, ext(131)},         // ..0x0D
    {8, 8, 127, 0},                                            // Backspace
    {9, ext(15), 0, 0},                                        // Tab
    letter('q', 0x10), letter('w', 0x11), letter('e', 0x12), letter('r', 0x13),
    letter('t', 0x14), letter('y', 0x15), letter('u', 0x16), letter('i', 0x17),
    letter('o', 0x18), letter('p', 0x19),
    {'[', '{', 27, 0},        {']', '}', 29, 0},               // 0x1A, 0x1B
    {13, 13, 10, 0},                                           // Enter
    {},                                                        // Ctrl
    letter('a', 0x1E), letter('s', 0x1F), letter('d', 0x20), letter('f', 0x21),
    letter('g', 0x22), letter('h', 0x23), letter('j', 0x24), letter('k', 0x25),
    letter('l', 0x26),
    {';', ':', 0, 0},         {'\'', '"', 0, 0},               // 0x27, 0x28
    {'`', '~', 0, 0},                                          // 0x29
    {},                                                        // left Shift
    {'\\', '|', 28, 0},                                        // 0x2B
    letter('z', 0x2C), letter('x', 0x2D), letter('c', 0x2E), letter('v', 0x2F),
    letter('b', 0x30), letter('n', 0x31), letter('m', 0x32),
    {',', '<', 0, 0},         {'.', '>', 0, 0},                // 0x33, 0x34
    {'/', '?', 0, 0},                                          // 0x35
    {},                                                        // right Shift
    {'*', '*', 0, 0},                                          // keypad *
    {},                                                        // Alt
    {' ', ' ', ' ', ' '},                                      // Space
}};
// clang-format on

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanF11 = 0x57;
constexpr uint8_t kScanF12 = 0x58;
constexpr uint8_t kScanKeypadFirst = 0x47;  // keypad 7 / Home
constexpr uint8_t kScanKeypadLast = 0x53;   // keypad . / Del
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSlash = 0x35;
constexpr uint8_t kScanStar = 0x37;  // PrtSc when extended

struct CursorKey {
  int digit = 0;   // with NumLock on and no Shift
  int cursor = 0;  // the grey key, or the keypad key as a cursor key
  int ctrl = 0;
};

// The keypad and the grey cursor keys, 0x47..0x53. Keypad 5 is no cursor key; keypad
// - and + type their characters in every shift state.
constexpr std::array<CursorKey, kScanKeypadLast - kScanKeypadFirst + 1> kCursorKeys = {{
    {'7', ext(71), ext(119)},  // Home
    {'8', ext(72), 0},         // Up
    {'9', ext(73), ext(132)},  // PgUp
    {'-', '-', 0},             //
    {'4', ext(75), ext(115)},  // Left
    {'5', 0, 0},               //
    {'6', ext(77), ext(116)},  // Right
    {'+', '+', 0},             //
    {'1', ext(79), ext(117)},  // End
    {'2', ext(80), 0},         // Down
    {'3', ext(81), ext(118)},  // PgDn
    {'0', ext(82), 0},         // Ins
    {'.', ext(83), 0},         // Del
}};

int functionKey(uint8_t scanCode, uint8_t flags) {
  bool shift = (flags & kFlagShift) != 0;
  bool ctrl = (flags & kFlagCtrl) != 0;
  bool alt = (flags & kFlagAlt) != 0;
  if (scanCode <= kScanF10) {
    if (alt) return ext(scanCode + 45);
    if (ctrl) return ext(scanCode + 35);
    if (shift) return ext(scanCode + 25);
    return ext(scanCode);
  }
  int offset = scanCode - kScanF11;
  if (alt) return ext(139 + offset);
  if (ctrl) return ext(137 + offset);
  if (shift) return ext(135 + offset);
  return ext(133 + offset);
}

// The keypad's cursor keys, and the grey ones after an 0xE0 prefix that share their codes.
int cursorKey(uint8_t scanCode, uint8_t flags) {
  const CursorKey& key = kCursorKeys[scanCode - kScanKeypadFirst];
  bool extended = (flags & kFlagExtended) != 0;
  bool shift = (flags & kFlagShift) != 0;
  if (flags & kFlagAlt) return 0;
  if (flags & kFlagCtrl) return key.ctrl;
  if (!extended && (flags & kFlagNumLock) && !shift) return key.digit;
  return key.cursor;
}

int mainKey(uint8_t scanCode, uint8_t flags) {
  const MainKey& key = kMainBlock[scanCode];
  if (flags & kFlagAlt) return key.alt;
  if (flags & kFlagCtrl) return key.ctrl;
  bool shift = (flags & kFlagShift) != 0;
  if (key.letter && (flags & kFlagCapsLock)) shift = !shift;
  return shift ? key.shifted : key.normal;
}

// The grey keys after an 0xE0 prefix that are not the cursor block.
int extendedKey(uint8_t scanCode, uint8_t flags) {
  bool ctrl = (flags & kFlagCtrl) != 0;
  bool alt = (flags & kFlagAlt) != 0;
  switch (scanCode) {
    case kScanEnter:
      return alt ? 0 : (ctrl ? 10 : 13);
    case kScanSlash:
      return (ctrl || alt) ? 0 : '/';
    case kScanStar:
      return (ctrl && !alt) ? ext(114) : 0;
    default:
      return 0;
  }
}

int reading(const KeyPress& press) {
  uint8_t scanCode = press.scanCode;
  uint8_t flags = press.shiftFlags;
  bool extended = (flags & kFlagExtended) != 0;
  if (scanCode >= kScanKeypadFirst && scanCode <= kScanKeypadLast) {
    return cursorKey(scanCode, flags);
  }
  if (extended) return extendedKey(scanCode, flags);
  if (scanCode < kMainBlock.size()) return mainKey(scanCode, flags);
  if ((scanCode >= kScanF1 && scanCode <= kScanF10) || scanCode == kScanF11 ||
      scanCode == kScanF12) {
    return functionKey(scanCode, flags);
  }
  return 0;
}

}  // namespace

std::string translatePress(const KeyPress& press) {
  int code = reading(press);
  if (code == 0) return {};
  if (code >= kExtended) return std::string{'\0', static_cast<char>(code - kExtended)};
  return std::string(1, static_cast<char>(code));
}

}  // namespace keytoy
