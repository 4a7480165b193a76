#include "platform/sdl/sdl_keymap.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/key_events.h"

namespace keytoy {
namespace {

// SDL's scancodes are the keys' USB usage ids; the tests name them by those numbers so
// that they need no SDL header.
constexpr int kUsageA = 0x04;
constexpr int kUsageQ = 0x14;
constexpr int kUsagePause = 0x48;
constexpr int kUsageRight = 0x4F;
constexpr int kUsageLeftCtrl = 0xE0;
constexpr int kUsageRightCtrl = 0xE4;

struct MapCase {
  const char* key;
  int usage;
  uint8_t scanCode;
  bool extended;
};

TEST(SdlKeymap, MapsKeysByTheirPlace) {
  const MapCase cases[] = {
      {"Q (A on AZERTY)", kUsageQ, 0x10, false},
      {"A (Q on AZERTY)", kUsageA, 0x1E, false},
      {"Escape", 0x29, 0x01, false},
      {"1", 0x1E, 0x02, false},
      {"0", 0x27, 0x0B, false},
      {"Return", 0x28, 0x1C, false},
      {"keypad Enter", 0x58, 0x1C, true},
      {"keypad /", 0x54, 0x35, true},
      {"keypad *", 0x55, 0x37, false},
      {"keypad 4", 0x5C, 0x4B, false},
      {"Left", 0x50, 0x4B, true},
      {"Right", kUsageRight, 0x4D, true},
      {"Home", 0x4A, 0x47, true},
      {"Delete", 0x4C, 0x53, true},
      {"PrtSc", 0x46, 0x37, true},
      {"F1", 0x3A, 0x3B, false},
      {"F10", 0x43, 0x44, false},
      {"F11", 0x44, 0x57, false},
      {"F12", 0x45, 0x58, false},
      {"NumLock", 0x53, 0x45, false},
      {"CapsLock", 0x39, 0x3A, false},
      {"ScrollLock", 0x47, 0x46, false},
      {"ISO extra key", 0x64, 0x56, false},
      {"Menu", 0x65, 0x5D, true},
      {"left Ctrl", kUsageLeftCtrl, 0x1D, false},
      {"right Ctrl", kUsageRightCtrl, 0x1D, true},
      {"left Shift", 0xE1, 0x2A, false},
      {"right Shift", 0xE5, 0x36, false},
      {"left Alt", 0xE2, 0x38, false},
      {"right Alt", 0xE6, 0x38, true},
      {"left GUI", 0xE3, 0x5B, true},
      {"right GUI", 0xE7, 0x5C, true},
  };
  for (const MapCase& c : cases) {
    std::optional<Set1Key> key = set1KeyForSdlScancode(c.usage);
    ASSERT_TRUE(key.has_value()) << c.key;
    EXPECT_EQ(key->scanCode, c.scanCode) << c.key;
    EXPECT_EQ(key->extended, c.extended) << c.key;
  }
}

TEST(SdlKeymap, LeavesOutKeysAPcKeyboardLacksAndPause) {
  EXPECT_FALSE(set1KeyForSdlScancode(0).has_value());
  EXPECT_FALSE(set1KeyForSdlScancode(0x81).has_value());  // volume down
  EXPECT_FALSE(set1KeyForSdlScancode(kUsagePause).has_value());
  EXPECT_FALSE(set1KeyForSdlScancode(511).has_value());
}

bool sameEvents(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].scanCode != b[i].scanCode || a[i].extended != b[i].extended || a[i].down != b[i].down)
      return false;
  }
  return true;
}

TEST(KeyTranslator, RepeatsAreFurtherPressesAndOneReleaseEndsThem) {
  KeyTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(kUsageQ, false, events);
  keys.keyDown(kUsageQ, false, events);
  keys.keyUp(kUsageQ, events);
  keys.keyUp(kUsageQ, events);  // a second release of a key already up is dropped
  EXPECT_TRUE(sameEvents(events, {{0x10, false, true}, {0x10, false, true}, {0x10, false, false}}));
}

TEST(KeyTranslator, PauseSendsItsWholeSequenceOnTheDown) {
  KeyTranslator keys;
  std::vector<KeyEvent> alone, withCtrl, expectedAlone, expectedWithCtrl;
  keys.keyDown(kUsagePause, false, alone);
  keys.keyUp(kUsagePause, alone);
  keys.keyDown(kUsagePause, true, withCtrl);
  appendPauseKeyEvents(false, expectedAlone);
  appendPauseKeyEvents(true, expectedWithCtrl);
  EXPECT_TRUE(sameEvents(alone, expectedAlone));
  EXPECT_TRUE(sameEvents(withCtrl, expectedWithCtrl));
  EXPECT_FALSE(sameEvents(expectedAlone, expectedWithCtrl));
}

TEST(KeyTranslator, ReleasesHeldKeysWhenTheKeyboardIsLost) {
  KeyTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(kUsageRightCtrl, false, events);
  keys.keyDown(kUsageLeftCtrl, false, events);
  keys.keyDown(kUsageA, true, events);
  keys.keyUp(kUsageA, events);
  events.clear();
  keys.releaseAll(events);
  EXPECT_TRUE(sameEvents(events, {{0x1D, false, false}, {0x1D, true, false}}));
  // The window system's own late releases then find nothing down.
  events.clear();
  keys.keyUp(kUsageRightCtrl, events);
  keys.releaseAll(events);
  EXPECT_TRUE(events.empty());
}

TEST(KeyTranslator, IgnoresKeysWithoutASet1Code) {
  KeyTranslator keys;
  std::vector<KeyEvent> events;
  keys.keyDown(0x81, false, events);
  keys.keyUp(0x81, events);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace keytoy
