#include "platform/web/dom_key_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/key_positions.h"

namespace keytoy {
namespace {

struct CodeCase {
  const char* code;
  uint8_t scanCode;
  bool extended;
};

// The browser's name of a place must reach the scan code the PC keyboard sends there,
// the same that the desktop finds for the key through SDL.
TEST(DomKeyCodes, ReachTheScanCodeOfTheKeysPlace) {
  const CodeCase cases[] = {
      {"KeyQ", 0x10, false},  // the quit key's place, labelled A on AZERTY
      {"KeyA", 0x1E, false},           {"KeyZ", 0x2C, false},        {"Digit1", 0x02, false},
      {"Digit0", 0x0B, false},         {"Backquote", 0x29, false},   {"Escape", 0x01, false},
      {"Space", 0x39, false},          {"Enter", 0x1C, false},       {"NumpadEnter", 0x1C, true},
      {"ArrowRight", 0x4D, true},      {"Numpad6", 0x4D, false},     {"Insert", 0x52, true},
      {"Numpad0", 0x52, false},        {"NumpadDivide", 0x35, true}, {"PrintScreen", 0x37, true},
      {"NumpadMultiply", 0x37, false}, {"F11", 0x57, false},         {"CapsLock", 0x3A, false},
      {"NumLock", 0x45, false},        {"ScrollLock", 0x46, false},  {"IntlBackslash", 0x56, false},
      {"IntlRo", 0x73, false},         {"IntlYen", 0x7D, false},     {"KanaMode", 0x70, false},
      {"Convert", 0x79, false},        {"NonConvert", 0x7B, false},  {"NumpadComma", 0x7E, false},
      {"NumpadEqual", 0x59, false},    {"ContextMenu", 0x5D, true},  {"ControlLeft", 0x1D, false},
      {"ControlRight", 0x1D, true},    {"AltLeft", 0x38, false},     {"AltRight", 0x38, true},
      {"ShiftLeft", 0x2A, false},      {"ShiftRight", 0x36, false},  {"MetaLeft", 0x5B, true},
      {"OSLeft", 0x5B, true},          {"MetaRight", 0x5C, true},    {"OSRight", 0x5C, true},
  };
  for (const CodeCase& c : cases) {
    std::optional<Set1Key> key = set1KeyForUsage(usageForDomCode(c.code));
    ASSERT_TRUE(key.has_value()) << c.code;
    EXPECT_EQ(key->scanCode, c.scanCode) << c.code;
    EXPECT_EQ(key->extended, c.extended) << c.code;
  }
}

TEST(DomKeyCodes, PauseIsNamedForItsOwnSequenceAndOtherKeysAreNone) {
  EXPECT_EQ(usageForDomCode("Pause"), kUsagePause);
  for (const char* code : {"", "Fn", "AudioVolumeUp", "MediaPlayPause", "keya", "KeyA "})
    EXPECT_EQ(usageForDomCode(code), 0) << '"' << code << '"';
}

// Every place of the PC keyboard can be reached from the browser, but for the two that
// browsers report under another name.
TEST(DomKeyCodes, ReachEveryPlaceOfThePcKeyboard) {
  std::set<int> named;
  for (const DomKeyCode& entry : domKeyCodes()) named.insert(entry.usage);
  for (int usage : usagesWithSet1Keys()) {
    if (usage == kUsageNonUsHash || usage == kUsageSysReq) continue;
    EXPECT_TRUE(named.count(usage)) << "usage id 0x" << std::hex << usage << " has no name";
  }
}

// Two names for one place only where a browser renamed a key; anything else is a slip
// in the table.
TEST(DomKeyCodes, NameEachPlaceOnceButForTheRenamedKeys) {
  const std::set<std::string> renamed = {"OSLeft", "OSRight"};
  std::map<int, int> names;
  std::set<std::string> codes;
  for (const DomKeyCode& entry : domKeyCodes()) {
    EXPECT_TRUE(codes.insert(std::string(entry.code)).second) << entry.code << " twice";
    if (!renamed.count(std::string(entry.code))) ++names[entry.usage];
  }
  for (const auto& [usage, count] : names)
    EXPECT_EQ(count, 1) << "usage id 0x" << std::hex << usage;
}

}  // namespace
}  // namespace keytoy
