#include "platform/web/page_keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/key_events.h"
#include "platform/scan_codes.h"

namespace keytoy {
namespace {

PageKey pageKey(const char* code, bool down, bool numLock = false, bool capsLock = false) {
  PageKey key;
  key.down = down;
  key.code = code;
  key.numLock = numLock;
  key.capsLock = capsLock;
  return key;
}

struct LockCase {
  const char* what;
  PageKey key;
  std::optional<uint8_t> lockFlags;
};

// Every key but a lock key's own press brings the lights the browser tells of.
TEST(PageKeyboard, KeysBringTheBrowsersLockStatesButALockKeysOwnPress) {
  const LockCase cases[] = {
      {"a letter, lights off", pageKey("KeyA", true), uint8_t{0}},
      {"a letter, CapsLock on", pageKey("KeyA", true, false, true), kFlagCapsLock},
      {"a release, NumLock on", pageKey("KeyB", false, true, false), kFlagNumLock},
      {"a grey key, both on", pageKey("ArrowRight", true, true, true), kLockFlags},
      {"CapsLock going down", pageKey("CapsLock", true, false, true), std::nullopt},
      {"NumLock going down", pageKey("NumLock", true, true, false), std::nullopt},
      {"CapsLock coming up", pageKey("CapsLock", false, false, true), kFlagCapsLock},
      {"ScrollLock, not a lock of the flags", pageKey("ScrollLock", true, true, false),
       kFlagNumLock},
  };
  for (const LockCase& c : cases) {
    PageKeyboard keyboard;
    std::vector<KeyEvent> events;
    if (!c.key.down) keyboard.key(pageKey(c.key.code.data(), true), events);  // so it is held
    events.clear();
    keyboard.key(c.key, events);
    ASSERT_EQ(events.size(), 1u) << c.what;
    EXPECT_EQ(events[0].down, c.key.down) << c.what;
    EXPECT_EQ(events[0].lockFlags, c.lockFlags) << c.what;
  }
}

bool sameKeys(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].scanCode != b[i].scanCode || a[i].extended != b[i].extended || a[i].down != b[i].down)
      return false;
  }
  return true;
}

TEST(PageKeyboard, PauseSendsItsSequenceAndCtrlMakesItBreak) {
  PageKeyboard keyboard;
  std::vector<KeyEvent> alone, withCtrl, expectedAlone, expectedWithCtrl;
  PageKey pause = pageKey("Pause", true, true, false);
  keyboard.key(pause, alone);
  keyboard.key(pageKey("Pause", false), alone);  // its release went out with the down
  pause.ctrlHeld = true;
  keyboard.key(pause, withCtrl);
  appendPauseKeyEvents(CtrlKey::Up, expectedAlone);
  appendPauseKeyEvents(CtrlKey::Held, expectedWithCtrl);
  EXPECT_TRUE(sameKeys(alone, expectedAlone));
  EXPECT_TRUE(sameKeys(withCtrl, expectedWithCtrl));
  for (const KeyEvent& event : alone) EXPECT_EQ(event.lockFlags, kFlagNumLock);
}

TEST(PageKeyboard, RepeatsAreFurtherDownsAndALostKeyboardReleasesWhatIsHeld) {
  PageKeyboard keyboard;
  std::vector<KeyEvent> events;
  keyboard.key(pageKey("ShiftLeft", true), events);
  keyboard.key(pageKey("KeyQ", true), events);
  keyboard.key(pageKey("KeyQ", true), events);
  keyboard.key(pageKey("KeyQ", false), events);
  keyboard.key(pageKey("AudioVolumeUp", true), events);  // no key of a PC keyboard
  EXPECT_TRUE(sameKeys(events, {{kScanLeftShift, KeyMotion::Down},
                                {kScanQ, KeyMotion::Down},
                                {kScanQ, KeyMotion::Down},
                                {kScanQ, KeyMotion::Up}}));
  events.clear();
  keyboard.keyboardLost(events);
  EXPECT_TRUE(sameKeys(events, {{kScanLeftShift, KeyMotion::Up}}));
  // The browser's own late release then finds nothing down.
  events.clear();
  keyboard.key(pageKey("ShiftLeft", false), events);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace keytoy
