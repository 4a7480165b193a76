// The PC keyboard's language, shared by every back end and the keyboard service: the
// scan code set 1 make codes that have a meaning of their own, and the bits of the
// keyboard flag byte that a press's ShiftFlags are taken from.
#pragma once

#include <cstdint>

namespace keytoy {

// Make codes without their prefix byte. The grey keys send the same codes behind an
// 0xE0 prefix (KeyEvent::extended); so do the right-hand Ctrl and Alt.
constexpr uint8_t kScanQ = 0x10;
constexpr uint8_t kScanCtrl = 0x1D;
constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;
constexpr uint8_t kScanAlt = 0x38;
constexpr uint8_t kScanCapsLock = 0x3A;
constexpr uint8_t kScanNumLock = 0x45;     // Pause, behind an 0xE1 prefix and with Ctrl
constexpr uint8_t kScanScrollLock = 0x46;  // Break with Ctrl; Ctrl+Pause sends it extended
constexpr uint8_t kScanInsert = 0x52;      // the grey key, or keypad 0 without NumLock

// ShiftFlags: the flag byte as it stood before a key went down.
constexpr uint8_t kFlagRightShift = 0x01;
constexpr uint8_t kFlagLeftShift = 0x02;
constexpr uint8_t kFlagShift = 0x03;  // either Shift key sets both bits in a trap
constexpr uint8_t kFlagCtrl = 0x04;
constexpr uint8_t kFlagAlt = 0x08;
constexpr uint8_t kFlagNumLock = 0x20;
constexpr uint8_t kFlagCapsLock = 0x40;
constexpr uint8_t kFlagExtended = 0x80;  // the key followed an 0xE0 or 0xE1 prefix
constexpr uint8_t kLockFlags = kFlagNumLock | kFlagCapsLock;

}  // namespace keytoy
