#include "services/keyboard.h"

#include <gtest/gtest.h>

#include <optional>

#include <deque>
#include <ostream>
#include <vector>

#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {

// Found by GoogleTest through the argument's namespace.
void PrintTo(const KeyPress& press, std::ostream* os);
void PrintTo(const KeyPress& press, std::ostream* os) {
  *os << "{scan 0x" << std::hex << int{press.scanCode} << ", flags 0x" << int{press.shiftFlags}
      << "}";
}

namespace {

struct Key {
  uint8_t scanCode;
  bool extended = false;
};

constexpr Key kCtrl{0x1D}, kRightCtrl{0x1D, true}, kAlt{0x38}, kRightAlt{0x38, true};
constexpr Key kLeftShift{0x2A}, kRightShift{0x36}, kFakeShift{0x2A, true};
constexpr Key kCapsLock{0x3A}, kNumLock{0x45}, kScrollLock{0x46}, kPause{0x46, true};
constexpr Key kInsert{0x52, true}, kKeypad0{0x52}, kUp{0x48, true};
constexpr Key kQ{0x10}, kA{0x1E};

KeyEvent down(Key key) {
  return KeyEvent{key.scanCode, KeyMotion::Down, prefixFor(key.extended)};
}
KeyEvent up(Key key) {
  return KeyEvent{key.scanCode, KeyMotion::Up, prefixFor(key.extended)};
}

// The held keys go down, the key is pressed and released, the held keys come up.
std::vector<KeyEvent> chord(std::vector<Key> held, Key key) {
  std::vector<KeyEvent> events;
  for (Key h : held) events.push_back(down(h));
  events.push_back(down(key));
  events.push_back(up(key));
  for (auto it = held.rbegin(); it != held.rend(); ++it) events.push_back(up(*it));
  return events;
}

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<KeyPress> drainQueue() {
  std::vector<KeyPress> presses;
  KeyPress press;
  while (takePress(press)) presses.push_back(press);
  return presses;
}

class KeyboardTest : public ::testing::Test {
 protected:
  // A fresh machine, which takes the lock states from the host as a run does.
  void start(uint8_t lockFlags = 0) {
    fake.lockFlags = lockFlags;
    inPlay.reset();
    machine_.emplace(fake);
    inPlay.emplace(*machine_);
  }
  void SetUp() override { start(); }
  FakeHost fake;
  std::optional<Machine> machine_;
  std::optional<MachineInPlay> inPlay;
};

struct KeyDownCase {
  const char* name;
  std::vector<KeyEvent> events;
  std::vector<KeyPress> queued = {};
  uint8_t startLocks = 0;
  bool startPaused = false;
  bool trapped = false;
  bool breakMark = false;
  bool pauseMark = false;
  bool resumeMark = false;
  uint8_t flagsAfter = 0;
};

TEST_F(KeyboardTest, KeyDownAlgorithm) {
  const std::vector<KeyDownCase> cases = {
      {.name = "plain press", .events = chord({}, kA), .queued = {{0x1E, 0x00}}},
      {.name = "left Shift", .events = chord({kLeftShift}, kA), .queued = {{0x1E, 0x02}}},
      {.name = "right Shift", .events = chord({kRightShift}, kA), .queued = {{0x1E, 0x01}}},
      {.name = "extended key", .events = chord({}, kUp), .queued = {{0x48, 0x80}}},
      {.name = "fake shift is no Shift",
       .events = std::vector<KeyEvent>{down(kFakeShift)} + chord({}, kUp),
       .queued = {{0x48, 0x80}}},
      {.name = "modifiers alone",
       .events =
           chord({}, kCtrl) + chord({}, kRightAlt) + chord({}, kLeftShift) + chord({}, kFakeShift)},
      {.name = "held modifier", .events = {down(kRightCtrl)}, .flagsAfter = 0x04},
      {.name = "CapsLock toggles",
       .events = chord({}, kCapsLock) + chord({}, kA),
       .queued = {{0x1E, 0x40}},
       .flagsAfter = 0x40},
      {.name = "NumLock toggles off",
       .events = chord({}, kNumLock),
       .startLocks = 0x20,
       .flagsAfter = 0x00},
      {.name = "ScrollLock never in flags",
       .events = chord({}, kScrollLock) + chord({}, kA),
       .queued = {{0x1E, 0x00}}},
      {.name = "Insert is read", .events = chord({}, kInsert), .queued = {{0x52, 0x80}}},
      {.name = "keypad 0 with NumLock is a digit",
       .events = chord({}, kKeypad0),
       .queued = {{0x52, 0x20}},
       .startLocks = 0x20,
       .flagsAfter = 0x20},
      {.name = "quit trapped", .events = chord({kCtrl, kAlt}, kQ), .trapped = true},
      {.name = "quit with NumLock",
       .events = chord({kCtrl, kAlt}, kQ),
       .queued = {{0x10, 0x2C}},
       .startLocks = 0x20,
       .flagsAfter = 0x20},
      {.name = "quit with CapsLock",
       .events = chord({kCtrl, kAlt}, kQ),
       .queued = {{0x10, 0x4C}},
       .startLocks = 0x40,
       .flagsAfter = 0x40},
      {.name = "quit with Shift",
       .events = chord({kCtrl, kAlt, kRightShift}, kQ),
       .queued = {{0x10, 0x0D}}},
      {.name = "quit with ScrollLock",
       .events = chord({}, kScrollLock) + chord({kCtrl, kAlt}, kQ),
       .trapped = true},
      {.name = "quit with right Ctrl and Alt",
       .events = chord({kRightCtrl, kRightAlt}, kQ),
       .trapped = true},
      {.name = "Ctrl+Pause is break", .events = chord({kCtrl}, kPause), .breakMark = true},
      {.name = "Ctrl+ScrollLock is break",
       .events = chord({kCtrl}, kScrollLock),
       .breakMark = true},
      {.name = "Ctrl+Alt+Break does nothing", .events = chord({kCtrl, kAlt}, kPause)},
      {.name = "Ctrl+NumLock pauses, no toggle",
       .events = chord({kCtrl}, kNumLock),
       .pauseMark = true},
      {.name = "Ctrl+Alt+NumLock does nothing", .events = chord({kCtrl, kAlt}, kNumLock)},
      {.name = "release alone ignored", .events = {up(kA)}},
      {.name = "paused: a key resumes",
       .events = chord({}, kA),
       .startPaused = true,
       .resumeMark = true},
      {.name = "paused: a release resumes",
       .events = {up(kA)},
       .startPaused = true,
       .resumeMark = true},
      {.name = "paused: Ctrl and Shift go on",
       .events = {down(kCtrl), down(kLeftShift)},
       .startPaused = true,
       .flagsAfter = 0x06},
      {.name = "paused: locks, Ins and Alt swallowed",
       .events = chord({}, kAlt) + chord({}, kCapsLock) + chord({}, kNumLock) +
                 chord({}, kScrollLock) + chord({}, kInsert) + chord({}, kKeypad0),
       .startPaused = true},
      {.name = "paused: keypad 0 with NumLock resumes",
       .events = chord({}, kKeypad0),
       .startLocks = 0x20,
       .startPaused = true,
       .resumeMark = true,
       .flagsAfter = 0x20},
      {.name = "paused: Ctrl+Break resumes",
       .events = chord({kCtrl}, kPause),
       .startPaused = true,
       .resumeMark = true},
      {.name = "paused: Ctrl+NumLock again",
       .events = chord({kCtrl}, kNumLock),
       .startPaused = true},
      {.name = "paused: trap still matches",
       .events = chord({kCtrl, kAlt}, kQ),
       .startPaused = true,
       .trapped = true},
  };
  for (const KeyDownCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.startLocks);
    defineKeyTrap(16, 12, 16);
    enableKeyTrap(16);
    KeyboardState& k = machine().keyboard;
    k.paused = c.startPaused;
    for (const KeyEvent& event : c.events) keyEvent(event);
    EXPECT_EQ(drainQueue(), c.queued);
    EXPECT_EQ(k.traps[16 - kFirstKeyTrap].pending, c.trapped);
    EXPECT_EQ(k.breakMark, c.breakMark);
    EXPECT_EQ(k.pauseMark, c.pauseMark);
    EXPECT_EQ(k.resumeMark, c.resumeMark);
    EXPECT_EQ(k.attention, c.trapped || c.breakMark || c.pauseMark || c.resumeMark);
    EXPECT_EQ(k.flags, c.flagsAfter);
  }
}

TEST_F(KeyboardTest, TrapWithShiftMatchesEitherShiftKey) {
  defineKeyTrap(20, kFlagLeftShift, kA.scanCode);
  enableKeyTrap(20);
  for (Key shift : {kLeftShift, kRightShift}) {
    for (const KeyEvent& event : chord({shift}, kA)) keyEvent(event);
  }
  EXPECT_TRUE(machine().keyboard.traps[20 - kFirstKeyTrap].pending);
  EXPECT_TRUE(drainQueue().empty());
}

TEST_F(KeyboardTest, DisabledTrapIsAnOrdinaryPress) {
  defineKeyTrap(16, 12, 16);
  for (const KeyEvent& event : chord({kCtrl, kAlt}, kQ)) keyEvent(event);
  EXPECT_EQ(drainQueue(), (std::vector<KeyPress>{{0x10, 0x0C}}));
}

TEST_F(KeyboardTest, QueueKeepsTheOldestFifteen) {
  for (int i = 0; i < 20; ++i) queuePress(KeyPress{static_cast<uint8_t>(i + 1), 0});
  std::vector<KeyPress> presses = drainQueue();
  ASSERT_EQ(presses.size(), static_cast<size_t>(kKeyQueueCapacity));
  EXPECT_EQ(presses.front().scanCode, 1);
  EXPECT_EQ(presses.back().scanCode, kKeyQueueCapacity);
}

TEST_F(KeyboardTest, StartLocksComeFromTheHost) {
  start(kFlagNumLock | kFlagCapsLock | 0x10);
  EXPECT_EQ(machine().keyboard.flags, kFlagNumLock | kFlagCapsLock);
}

TEST_F(KeyboardTest, ReadKeySkipsPressesWithoutAReading) {
  const uint8_t altOnly = kFlagAlt;
  queuePress({0x1C, altOnly});  // Alt+Enter
  queuePress({0x45, 0});        // a lone lock key that slipped in
  queuePress({0x3B, 0});        // F1
  fake.pressAt(0, kA.scanCode);
  EXPECT_EQ(readKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(readKey(), "a");
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(fake.keysRead, (std::vector<std::string>{std::string("\0\x3B", 2), "a"}));
}

// Standard input redirected from a pipe or a file.
class PipedHost : public FakeHost {
 public:
  std::deque<InputByte> bytes;
  PipedHost() { consoleKind = Console{false, false}; }
  InputByte readInputByte() override {
    if (bytes.empty()) return InputByte::End;
    InputByte b = bytes.front();
    bytes.pop_front();
    return b;
  }
};

TEST(KeyboardPipedInput, BytesAreKeysAndTheirEndEndsTheRun) {
  PipedHost piped;
  piped.bytes = {InputByte{'h'}, InputByte::None, InputByte{'\r'}};
  std::vector<std::string> read;
  // A key in the KeyQueue is not what a redirected read returns.
  piped.pressAt(0, kA.scanCode);
  RunResult result = runOnFakeHost(piped, [&] {
    for (;;) read.push_back(readKey());
  });
  EXPECT_EQ(read, (std::vector<std::string>{"h", "", "\r"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reason, EndReason::InputEnd);
}

}  // namespace
}  // namespace keytoy
