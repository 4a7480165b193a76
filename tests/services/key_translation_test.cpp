#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"

namespace keytoy {
namespace {

constexpr uint8_t kNone = 0;
constexpr uint8_t kShift = kFlagLeftShift;
constexpr uint8_t kCtrl = kFlagCtrl;
constexpr uint8_t kAlt = kFlagAlt;
constexpr uint8_t kNum = kFlagNumLock;
constexpr uint8_t kCaps = kFlagCapsLock;
constexpr uint8_t kExt = kFlagExtended;

std::string extended(int code) {
  return std::string{'\0', static_cast<char>(code)};
}
std::string character(int code) {
  return std::string(1, static_cast<char>(code));
}

struct TranslationCase {
  const char* name;
  uint8_t scanCode;
  uint8_t shiftFlags;
  std::string text;
};

TEST(KeyTranslation, UsLayoutTable) {
  const std::vector<TranslationCase> cases = {
      // Characters of the main block.
      {"a", 0x1E, kNone, "a"},
      {"Shift+A", 0x1E, kShift, "A"},
      {"right Shift+A", 0x1E, kFlagRightShift, "A"},
      {"CapsLock+A", 0x1E, kCaps, "A"},
      {"CapsLock+Shift+A", 0x1E, kCaps | kShift, "a"},
      {"CapsLock leaves digits", 0x02, kCaps, "1"},
      {"Shift+1", 0x02, kShift, "!"},
      {"Shift+'", 0x28, kShift, "\""},
      {"\\", 0x2B, kNone, "\\"},
      {"Shift+/", 0x35, kShift, "?"},
      {"Enter", 0x1C, kNone, character(13)},
      {"Ctrl+Enter", 0x1C, kCtrl, character(10)},
      {"keypad Enter", 0x1C, kExt, character(13)},
      {"Backspace", 0x0E, kNone, character(8)},
      {"Ctrl+Backspace", 0x0E, kCtrl, character(127)},
      {"Tab", 0x0F, kNone, character(9)},
      {"Esc", 0x01, kNone, character(27)},
      {"Space", 0x39, kNone, " "},
      {"Ctrl+Space", 0x39, kCtrl, " "},
      {"Alt+Space", 0x39, kAlt, " "},
      // Control characters.
      {"Ctrl+A", 0x1E, kCtrl, character(1)},
      {"Ctrl+C", 0x2E, kCtrl, character(3)},
      {"Ctrl+Shift+Z", 0x2C, kCtrl | kShift, character(26)},
      {"Ctrl+[", 0x1A, kCtrl, character(27)},
      {"Ctrl+\\", 0x2B, kCtrl, character(28)},
      {"Ctrl+]", 0x1B, kCtrl, character(29)},
      {"Ctrl+6", 0x07, kCtrl, character(30)},
      {"Ctrl+-", 0x0C, kCtrl, character(31)},
      {"Ctrl+2", 0x03, kCtrl, extended(3)},
      // Keys without a character.
      {"F1", 0x3B, kNone, extended(59)},
      {"F10", 0x44, kNone, extended(68)},
      {"Shift+F1", 0x3B, kShift, extended(84)},
      {"Ctrl+F1", 0x3B, kCtrl, extended(94)},
      {"Alt+F10", 0x44, kAlt, extended(113)},
      {"F11", 0x57, kNone, extended(133)},
      {"F12", 0x58, kNone, extended(134)},
      {"Shift+F12", 0x58, kShift, extended(136)},
      {"Ctrl+F11", 0x57, kCtrl, extended(137)},
      {"Alt+F12", 0x58, kAlt, extended(140)},
      {"Alt+A", 0x1E, kAlt, extended(0x1E)},
      {"Ctrl+Alt+Q", 0x10, kCtrl | kAlt, extended(0x10)},
      {"Alt+1", 0x02, kAlt, extended(120)},
      {"Alt+0", 0x0B, kAlt, extended(129)},
      {"Alt+-", 0x0C, kAlt, extended(130)},
      {"Alt+=", 0x0D, kAlt, extended(131)},
      {"Shift+Tab", 0x0F, kShift, extended(15)},
      {"grey Home", 0x47, kExt, extended(71)},
      {"grey Up with NumLock", 0x48, kExt | kNum, extended(72)},
      {"grey PgDn with Shift", 0x51, kExt | kShift, extended(81)},
      {"grey Del", 0x53, kExt, extended(83)},
      {"grey Ins", 0x52, kExt, extended(82)},
      {"Ctrl+Left", 0x4B, kExt | kCtrl, extended(115)},
      {"Ctrl+Right", 0x4D, kExt | kCtrl, extended(116)},
      {"Ctrl+End", 0x4F, kExt | kCtrl, extended(117)},
      {"Ctrl+PgDn", 0x51, kExt | kCtrl, extended(118)},
      {"Ctrl+Home", 0x47, kExt | kCtrl, extended(119)},
      {"Ctrl+PgUp", 0x49, kExt | kCtrl, extended(132)},
      {"Ctrl+keypad Home with NumLock", 0x47, kCtrl | kNum, extended(119)},
      {"Ctrl+PrtSc", 0x37, kExt | kCtrl, extended(114)},
      // The keypad.
      {"keypad 7 with NumLock", 0x47, kNum, "7"},
      {"keypad . with NumLock", 0x53, kNum, "."},
      {"keypad 0 with NumLock", 0x52, kNum, "0"},
      {"keypad 8 without NumLock", 0x48, kNone, extended(72)},
      {"keypad 8 with NumLock and Shift", 0x48, kNum | kShift, extended(72)},
      {"keypad 8 with Shift", 0x48, kShift, extended(72)},
      {"keypad *", 0x37, kNone, "*"},
      {"keypad -", 0x4A, kNone, "-"},
      {"keypad +", 0x4E, kShift, "+"},
      {"keypad /", 0x35, kExt, "/"},
      // Presses that read as nothing.
      {"Alt+,", 0x33, kAlt, ""},
      {"Alt+Enter", 0x1C, kAlt, ""},
      {"Alt+Tab", 0x0F, kAlt, ""},
      {"Alt+Esc", 0x01, kAlt, ""},
      {"Alt+Backspace", 0x0E, kAlt, ""},
      {"Ctrl+Up", 0x48, kExt | kCtrl, ""},
      {"Alt+Home", 0x47, kExt | kAlt, ""},
      {"Alt+keypad 7", 0x47, kNum | kAlt, ""},
      {"Ctrl+keypad +", 0x4E, kCtrl, ""},
      {"Ctrl+keypad *", 0x37, kCtrl, ""},
      {"keypad 5 without NumLock", 0x4C, kNone, ""},
      {"Ctrl+1", 0x02, kCtrl, ""},
      {"Ctrl+=", 0x0D, kCtrl, ""},
      {"PrtSc alone", 0x37, kExt, ""},
      {"lone Ctrl", 0x1D, kNone, ""},
      {"lone CapsLock", 0x3A, kNone, ""},
      {"lone NumLock", 0x45, kNone, ""},
      {"Windows key", 0x5B, kExt, ""},
      {"Menu key", 0x5D, kExt, ""},
  };
  for (const TranslationCase& c : cases) {
    EXPECT_EQ(translatePress(KeyPress{c.scanCode, c.shiftFlags}), c.text) << c.name;
  }
}

}  // namespace
}  // namespace keytoy
