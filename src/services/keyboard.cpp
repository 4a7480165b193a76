// The keyboard watch: what one key event from the host does to the flags, the key
// traps, the break and pause requests and the KeyQueue, and the non-blocking key read.
#include "services/keyboard.h"

namespace keytoy {

namespace {

KeyboardState gKeyboard;

// Set-1 make codes of the modifier and lock keys.
constexpr uint8_t kScanCtrl = 0x1D;
constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;
constexpr uint8_t kScanAlt = 0x38;
constexpr uint8_t kScanCapsLock = 0x3A;
constexpr uint8_t kScanInsert = 0x52;  // the grey key, or keypad 0 without NumLock

constexpr uint8_t kHeldFlags = kFlagShift | kFlagCtrl | kFlagAlt;
constexpr uint8_t kLockFlags = kFlagNumLock | kFlagCapsLock;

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
  KeyboardState& k = gKeyboard;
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
  for (KeyTrap& trap : gKeyboard.traps) {
    if (trap.defined && trap.enabled && trap.shiftFlags == flags && trap.scanCode == scanCode) {
      trap.pending = true;
      gKeyboard.attention = true;
      return true;
    }
  }
  return false;
}

void markResume() {
  gKeyboard.resumeMark = true;
  gKeyboard.attention = true;
}

// The normal handling: lock keys toggle, modifiers and locks stop here, any other key
// is a press for the KeyQueue.
void normalHandling(const KeyEvent& event, uint8_t shiftFlags) {
  KeyboardState& k = gKeyboard;
  if (isModifierKey(event)) return;
  if (isLockKey(event)) {
    if (event.scanCode == kScanCapsLock) k.flags ^= kFlagCapsLock;
    if (event.scanCode == kScanNumLock) k.flags ^= kFlagNumLock;
    if (event.scanCode == kScanScrollLock) k.scrollLock = !k.scrollLock;
    return;
  }
  if (actsAsInsert(event, shiftFlags)) k.insertOn = !k.insertOn;
  queuePress(KeyPress{event.scanCode, shiftFlags});
}

}  // namespace

KeyboardState& keyboard() {
  return gKeyboard;
}

void resetKeyboard() {
  gKeyboard = KeyboardState{};
  gKeyboard.flags = host().initialLockFlags() & kLockFlags;
}

void keyEvent(const KeyEvent& event) {
  KeyboardState& k = gKeyboard;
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
  KeyboardState& k = gKeyboard;
  // A full type-ahead buffer drops the press, as the PC's does.
  if (k.queueCount == kKeyQueueCapacity) return;
  k.queue[(k.queueFirst + k.queueCount) % kKeyQueueCapacity] = press;
  ++k.queueCount;
}

bool takePress(KeyPress& press) {
  KeyboardState& k = gKeyboard;
  if (k.queueCount == 0) return false;
  press = k.queue[k.queueFirst];
  k.queueFirst = (k.queueFirst + 1) % kKeyQueueCapacity;
  --k.queueCount;
  return true;
}

void emptyKeyQueue() {
  gKeyboard.queueFirst = 0;
  gKeyboard.queueCount = 0;
}

std::string readKey() {
  collectKeys();
  std::string text;
  if (!host().inputIsConsole()) {
    // Redirected standard input stands in for the keyboard: each byte is a press.
    InputByte byte = host().readInputByte();
    if (byte == InputByte::End) endProgramBecause(EndReason::InputEnd);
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
  return gKeyboard.traps[static_cast<size_t>(n - kFirstKeyTrap)];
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

}  // namespace keytoy
