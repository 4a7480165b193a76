// The keyboard watch: what one key event from the host does to the flags, the key
// traps, the break and pause requests and the KeyQueue, and the non-blocking key read.
#include "services/keyboard.h"

#include <utility>

#include "platform/scan_codes.h"
#include "services/machine.h"
#include "services/run_control.h"

namespace keytoy {

namespace {

constexpr uint8_t kHeldFlags = kFlagShift | kFlagCtrl | kFlagAlt;

KeyboardState& state() {
  return machine().keyboard;
}

bool isShiftKey(const KeyEvent& event) {
  return event.scanCode == kScanLeftShift || event.scanCode == kScanRightShift;
}

bool isLockKey(const KeyEvent& event) {
  return event.scanCode == kScanCapsLock ||
         (!event.extended && (event.scanCode == kScanNumLock || event.scanCode == kScanScrollLock));
}

// Keypad 0 is Insert unless it types a digit, which it does with NumLock on and no
// Shift held.
bool actsAsInsert(const KeyEvent& event, uint8_t shiftFlags) {
  if (event.scanCode != kScanInsert) return false;
  if (event.extended) return true;
  bool digits = (shiftFlags & kFlagNumLock) != 0 && (shiftFlags & kFlagShift) == 0;
  return !digits;
}

// The held bits follow the physical keys on every event, whatever the rest of the key
// handling swallows, so a modifier can never stick. The extended Shift codes are the
// fake shifts some keyboards send around grey keys; they are not keys.
void trackModifier(const KeyEvent& event) {
  KeyboardState& k = state();
  switch (event.scanCode) {
    case kScanLeftShift:
      if (!event.extended) k.leftShiftDown = event.down;
      break;
    case kScanRightShift:
      if (!event.extended) k.rightShiftDown = event.down;
      break;
    case kScanCtrl:
      (event.extended ? k.rightCtrlDown : k.leftCtrlDown) = event.down;
      break;
    case kScanAlt:
      (event.extended ? k.rightAltDown : k.leftAltDown) = event.down;
      break;
    default:
      return;
  }
  uint8_t held = 0;
  if (k.rightShiftDown) held |= kFlagRightShift;
  if (k.leftShiftDown) held |= kFlagLeftShift;
  if (k.leftCtrlDown || k.rightCtrlDown) held |= kFlagCtrl;
  if (k.leftAltDown || k.rightAltDown) held |= kFlagAlt;
  k.flags = static_cast<uint8_t>((k.flags & ~kHeldFlags) | held);
}

bool isModifierKey(const KeyEvent& event) {
  return isShiftKey(event) || event.scanCode == kScanCtrl || event.scanCode == kScanAlt;
}

// A trap's combination names both Shift bits for either Shift key.
uint8_t trapFlags(uint8_t shiftFlags) {
  if (shiftFlags & kFlagShift) shiftFlags |= kFlagShift;
  return shiftFlags;
}

bool trapPress(uint8_t shiftFlags, uint8_t scanCode) {
  uint8_t flags = trapFlags(shiftFlags);
  for (KeyTrap& trap : state().traps) {
    if (trap.defined && trap.enabled && trap.shiftFlags == flags && trap.scanCode == scanCode) {
      trap.pending = true;
      state().attention = true;
      return true;
    }
  }
  return false;
}

void markResume() {
  state().resumeMark = true;
  state().attention = true;
}

// The normal handling: CapsLock and NumLock toggle, modifiers and locks stop here, any
// other key is a press for the KeyQueue.
void normalHandling(const KeyEvent& event, uint8_t shiftFlags) {
  KeyboardState& k = state();
  if (isModifierKey(event)) return;
  if (isLockKey(event)) {
    if (event.scanCode == kScanCapsLock) k.flags ^= kFlagCapsLock;
    if (event.scanCode == kScanNumLock) k.flags ^= kFlagNumLock;
    return;
  }
  queuePress(KeyPress{event.scanCode, shiftFlags});
}

}  // namespace

void keyEvent(const KeyEvent& event) {
  KeyboardState& k = state();
  // Where the host sees the keyboard's lights, they are the lock states: a lock key
  // that the toy swallowed (in a pause) still toggled the light, and the quit rule is
  // about what the adult sees.
  if (event.lockFlags) {
    k.flags = static_cast<uint8_t>((k.flags & ~kLockFlags) | (*event.lockFlags & kLockFlags));
  }
  // A press's ShiftFlags are the flags as they stood before the key.
  auto shiftFlags = static_cast<uint8_t>(k.flags | (event.extended ? kFlagExtended : 0));
  trackModifier(event);
  // Releases matter only while paused, where they count as presses of the same key.
  if (!event.down && !k.paused) return;

  if (trapPress(shiftFlags, event.scanCode)) return;

  bool ctrl = (shiftFlags & kFlagCtrl) != 0;
  bool alt = (shiftFlags & kFlagAlt) != 0;
  if (ctrl && event.scanCode == kScanScrollLock) {
    if (alt) return;
    if (k.paused) {
      markResume();
    } else {
      k.breakMark = true;
      k.attention = true;
    }
    return;
  }
  if (ctrl && event.scanCode == kScanNumLock) {
    if (alt || k.paused) return;
    k.pauseMark = true;
    k.attention = true;
    return;
  }

  if (k.paused) {
    bool goesOn = event.scanCode == kScanCtrl || isShiftKey(event);
    if (!goesOn) {
      bool swallowedQuietly = event.scanCode == kScanAlt || event.scanCode == kScanCapsLock ||
                              event.scanCode == kScanNumLock || event.scanCode == kScanScrollLock ||
                              actsAsInsert(event, shiftFlags);
      if (!swallowedQuietly) markResume();
      return;
    }
  }
  normalHandling(event, shiftFlags);
}

void queuePress(const KeyPress& press) {
  KeyboardState& k = state();
  // A full type-ahead buffer drops the press, as the PC's does.
  if (k.queueCount == kKeyQueueCapacity) return;
  k.queue[(k.queueFirst + k.queueCount) % kKeyQueueCapacity] = press;
  ++k.queueCount;
}

bool takePress(KeyPress& press) {
  KeyboardState& k = state();
  if (k.queueCount == 0) return false;
  press = k.queue[k.queueFirst];
  k.queueFirst = (k.queueFirst + 1) % kKeyQueueCapacity;
  --k.queueCount;
  return true;
}

void emptyKeyQueue() {
  state().queueFirst = 0;
  state().queueCount = 0;
}

std::string readKey() {
  collectInput();
  std::string text;
  if (!state().inputIsConsole) {
    InputByte byte = host().readInputByte();
    if (byte == InputByte::End) endRun(EndReason::InputEnd);
    if (byte != InputByte::None) text = std::string(1, static_cast<char>(byte));
  } else {
    // Presses without a reading are used up on the way to the next one that has one.
    KeyPress press;
    while (text.empty() && takePress(press)) text = translatePress(press);
  }
  if (!text.empty()) host().keyRead(text);
  pollEvents();
  return text;
}

// ---- Key traps -------------------------------------------------------------------

namespace {

KeyTrap& trapNumbered(int n, const char* operation) {
  if (n < kFirstKeyTrap || n > kLastKeyTrap) raiseError(RunError::IllegalFunctionCall, operation);
  return state().traps[static_cast<size_t>(n - kFirstKeyTrap)];
}

}  // namespace

void defineKeyTrap(int n, int flags, int scanCode) {
  KeyTrap& trap = trapNumbered(n, "defineKeyTrap");
  if (flags < 0 || flags > 0xFF || scanCode < 0 || scanCode > 0xFF) {
    raiseError(RunError::IllegalFunctionCall, "defineKeyTrap");
  }
  trap.defined = true;
  trap.shiftFlags = trapFlags(static_cast<uint8_t>(flags));
  trap.scanCode = static_cast<uint8_t>(scanCode);
}

void bindKeyTrap(int n, TrapHandler handler) {
  trapNumbered(n, "bindKeyTrap").handler = handler;
}

void enableKeyTrap(int n) {
  trapNumbered(n, "enableKeyTrap").enabled = true;
}

// ---- Marks -----------------------------------------------------------------------

KeyMarks takeKeyMarks() {
  KeyboardState& k = state();
  KeyMarks marks;
  if (!std::exchange(k.attention, false)) return marks;
  for (size_t i = 0; i < k.traps.size(); ++i) {
    KeyTrap& trap = k.traps[i];
    if (!trap.pending || trap.held) continue;
    trap.pending = false;
    if (trap.enabled && trap.handler != nullptr) marks.traps[i] = true;
  }
  marks.breakRequest = std::exchange(k.breakMark, false);
  if (std::exchange(k.pauseMark, false)) k.paused = true;
  if (std::exchange(k.resumeMark, false)) k.paused = false;
  return marks;
}

bool keyboardPaused() {
  return state().paused;
}

void runTrapHandler(int index) {
  KeyboardState& k = state();
  KeyTrap& trap = k.traps[static_cast<size_t>(index)];
  trap.held = true;
  trap.handler();
  trap.held = false;
  if (trap.pending) k.attention = true;
}

}  // namespace keytoy
