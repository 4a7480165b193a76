#include "platform/sdl/sdl_keymap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace keytoy {
namespace {

// SDL's scancodes are the keys' USB usage ids; the tests name them by those numbers so
// that they need no SDL header.
constexpr int kUsageA = 0x04;
constexpr int kUsageQ = 0x14;
constexpr int kUsagePause = 0x48;
constexpr int kUsageLeftCtrl = 0xE0;
constexpr int kUsageRightCtrl = 0xE4;
constexpr int kUsageVolumeDown = 0x81;

// The set-1 key in the place of an SDL scancode, which is the place's usage id.
std::optional<Set1Key> set1KeyForSdlScancode(int sdlScancode) {
  return set1KeyForUsage(sdlScancode);
}

// The usage of a letter key, and of a digit key on the keypad.
int letterUsage(char letter) {
  return kUsageA + (letter - 'A');
}
int keypadUsage(char digit) {
  return digit == '0' ? 0x62 : 0x59 + (digit - '1');
}

// A key as the tests write it: its make code in hex, "extended" when it comes behind
// the 0xE0 prefix; "none" for a key without a set-1 code.
std::string describe(std::optional<Set1Key> key) {
  if (!key) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%02X%s", key->scanCode, key->extended ? " extended" : "");
  return text;
}
std::string describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) {
    if (!text.empty()) text += ", ";
    text += (e.down ? "down " : "up ") + describe(Set1Key{e.scanCode, e.extended});
  }
  return text;
}
std::string keyAt(int usage) {
  return describe(set1KeyForSdlScancode(usage));
}

// The key positions of a US keyboard with 104 keys, as runs of usage ids. The gaps are
// the two ISO keys (0x32 beside Enter, 0x64 beside the left Shift), which a US keyboard
// lacks, and Pause (0x48), which sends a sequence of its own.
struct UsageRun {
  const char* keys;
  int first, last;
};
const UsageRun kUs104KeyRuns[] = {
    {"A to Z", 0x04, 0x1D},
    {"1 to 0, Enter, Esc, Backspace, Tab, Space, - = [ ] \\", 0x1E, 0x31},
    {"; ' ` , . /, CapsLock, F1 to F12, PrtSc, ScrollLock", 0x33, 0x47},
    {"Insert to Up, NumLock and the keypad", 0x49, 0x63},
    {"Menu", 0x65, 0x65},
    {"Ctrl, Shift, Alt and GUI, left and right", 0xE0, 0xE7},
};

TEST(SdlKeymap, EveryKeyOfAUs104KeyboardHasASet1CodeOfItsOwn) {
  std::set<std::pair<uint8_t, bool>> seen;
  int positions = 0;
  for (const UsageRun& run : kUs104KeyRuns) {
    for (int usage = run.first; usage <= run.last; ++usage) {
      ++positions;
      std::optional<Set1Key> key = set1KeyForSdlScancode(usage);
      ASSERT_TRUE(key.has_value()) << run.keys << ": usage " << usage;
      EXPECT_GE(key->scanCode, 0x01) << run.keys << ": usage " << usage;
      EXPECT_LE(key->scanCode, 0x7F) << run.keys << ": usage " << usage;
      EXPECT_TRUE(seen.insert({key->scanCode, key->extended}).second)
          << run.keys << ": usage " << usage << " sends " << describe(key)
          << ", as another key does";
    }
  }
  EXPECT_EQ(positions + 1, 104) << "with Pause";
}

// Set 1 numbers the keys along the rows of the keyboard, so each row's codes follow on.
TEST(SdlKeymap, TheLettersDigitsKeypadAndFunctionKeysRunAlongTheirRows) {
  auto letters = [](const char* row) {
    std::vector<int> usages;
    for (const char* c = row; *c; ++c) usages.push_back(letterUsage(*c));
    return usages;
  };
  auto keypad = [](const char* row) {
    std::vector<int> usages;
    for (const char* c = row; *c; ++c) usages.push_back(keypadUsage(*c));
    return usages;
  };
  struct Row {
    const char* name;
    std::vector<int> usages;
    uint8_t firstCode;
  };
  const Row rows[] = {
      {"1 to 0", {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 0x02},
      // The quit key's Q is the key in the Q place, the A of an AZERTY keyboard.
      {"QWERTYUIOP", letters("QWERTYUIOP"), 0x10},
      {"ASDFGHJKL", letters("ASDFGHJKL"), 0x1E},
      {"ZXCVBNM", letters("ZXCVBNM"), 0x2C},
      {"F1 to F10", {0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43}, 0x3B},
      {"keypad 789", keypad("789"), 0x47},
      {"keypad 456", keypad("456"), 0x4B},
      {"keypad 123", keypad("123"), 0x4F},
      {"keypad 0 .", {keypadUsage('0'), 0x63}, 0x52},
  };
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.usages.size(); ++i) {
      EXPECT_EQ(keyAt(row.usages[i]), describe(Set1Key{static_cast<uint8_t>(row.firstCode + i)}))
          << row.name << ", key " << i + 1;
    }
  }
}

// The grey keys, the keypad's Enter and /, and the right-hand Ctrl and Alt send the code
// of their twin behind the 0xE0 prefix.
TEST(SdlKeymap, ExtendedKeysSendTheirTwinsCodeBehindThePrefix) {
  struct Twins {
    const char* name;
    int extendedUsage;
    int plainUsage;
  };
  const Twins twins[] = {
      {"right Ctrl", kUsageRightCtrl, kUsageLeftCtrl},
      {"right Alt", 0xE6, 0xE2},
      {"keypad Enter", 0x58, 0x28},
      {"keypad /", 0x54, 0x38},
      {"Insert", 0x49, keypadUsage('0')},
      {"Home", 0x4A, keypadUsage('7')},
      {"PgUp", 0x4B, keypadUsage('9')},
      {"Delete", 0x4C, 0x63},
      {"End", 0x4D, keypadUsage('1')},
      {"PgDn", 0x4E, keypadUsage('3')},
      {"Right", 0x4F, keypadUsage('6')},
      {"Left", 0x50, keypadUsage('4')},
      {"Down", 0x51, keypadUsage('2')},
      {"Up", 0x52, keypadUsage('8')},
      {"PrtSc", 0x46, 0x55},  // keypad *
  };
  for (const Twins& t : twins) {
    std::optional<Set1Key> plain = set1KeyForSdlScancode(t.plainUsage);
    ASSERT_TRUE(plain.has_value()) << t.name;
    EXPECT_FALSE(plain->extended) << t.name << "'s twin";
    EXPECT_EQ(keyAt(t.extendedUsage), describe(Set1Key{plain->scanCode, true})) << t.name;
  }
}

// The keys the keyboard service gives a meaning of its own, whose codes the twins and
// rows above do not fix.
TEST(SdlKeymap, ModifiersLocksAndTheLastFunctionKeysHaveTheirPcCodes) {
  struct Key {
    const char* name;
    int usage;
    const char* code;
  };
  const Key keys[] = {
      {"left Ctrl", kUsageLeftCtrl, "1D"},
      {"left Alt", 0xE2, "38"},
      {"left Shift", 0xE1, "2A"},
      {"right Shift, a key of its own and not extended", 0xE5, "36"},
      {"Enter", 0x28, "1C"},
      {"CapsLock", 0x39, "3A"},
      {"NumLock", 0x53, "45"},
      {"ScrollLock", 0x47, "46"},
      {"F11, not after F10", 0x44, "57"},
      {"F12", 0x45, "58"},
  };
  for (const Key& k : keys) EXPECT_EQ(keyAt(k.usage), k.code) << k.name;
}

TEST(SdlKeymap, LeavesOutKeysAPcKeyboardLacksAndPause) {
  EXPECT_EQ(keyAt(0), "none");
  EXPECT_EQ(keyAt(kUsageVolumeDown), "none");
  EXPECT_EQ(keyAt(kUsagePause), "none");
  EXPECT_EQ(keyAt(511), "none");
}

TEST(SdlKeyPositions, RepeatsAreFurtherPressesAndOneReleaseEndsThem) {
  KeyPositionTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(kUsageQ, CtrlKey::Up, events);
  keys.keyDown(kUsageQ, CtrlKey::Up, events);
  keys.keyUp(kUsageQ, events);
  keys.keyUp(kUsageQ, events);  // a second release of a key already up is dropped
  EXPECT_EQ(describe(events), "down 10, down 10, up 10");
}

TEST(SdlKeyPositions, PauseSendsItsWholeSequenceOnTheDown) {
  // Alone, the pause request: Ctrl+NumLock behind the prefix, and at once the releases;
  // SDL's own release of Pause adds nothing.
  KeyPositionTranslator keys;
  std::vector<KeyEvent> alone;
  keys.keyDown(kUsagePause, CtrlKey::Up, alone);
  keys.keyUp(kUsagePause, alone);
  EXPECT_EQ(describe(alone), "down 1D extended, down 45, up 1D extended, up 45");
  // With Ctrl held it is Break: ScrollLock's code behind the prefix, down and up.
  std::vector<KeyEvent> withCtrl;
  keys.keyDown(kUsagePause, CtrlKey::Held, withCtrl);
  keys.keyUp(kUsagePause, withCtrl);
  EXPECT_EQ(describe(withCtrl), "down 46 extended, up 46 extended");
}

TEST(SdlKeyPositions, ReleasesHeldKeysWhenTheKeyboardIsLost) {
  KeyPositionTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(kUsageRightCtrl, CtrlKey::Up, events);
  keys.keyDown(kUsageLeftCtrl, CtrlKey::Up, events);
  keys.keyDown(kUsageA, CtrlKey::Held, events);
  keys.keyUp(kUsageA, events);
  events.clear();
  keys.releaseAll(events);
  EXPECT_EQ(describe(events), "up 1D, up 1D extended");
  // The window system's own late releases then find nothing down.
  events.clear();
  keys.keyUp(kUsageRightCtrl, events);
  keys.releaseAll(events);
  EXPECT_EQ(describe(events), "");
}

TEST(SdlKeyPositions, IgnoresKeysWithoutASet1Code) {
  KeyPositionTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(kUsageVolumeDown, CtrlKey::Up, events);
  keys.keyUp(kUsageVolumeDown, events);
  EXPECT_EQ(describe(events), "");
}

}  // namespace
}  // namespace keytoy
