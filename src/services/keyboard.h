// The keyboard, key traps, the step boundary, the orderly end, the time-of-day clock and
// the random generator: the services behind the scene loop's key handling and pacing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace keytoy {

// ---- Keyboard state -------------------------------------------------------------

// ShiftFlags, the PC keyboard flag byte as it stood before a key went down.
constexpr uint8_t kFlagRightShift = 0x01;
constexpr uint8_t kFlagLeftShift = 0x02;
constexpr uint8_t kFlagShift = 0x03;  // either Shift key sets both bits in a trap
constexpr uint8_t kFlagCtrl = 0x04;
constexpr uint8_t kFlagAlt = 0x08;
constexpr uint8_t kFlagNumLock = 0x20;
constexpr uint8_t kFlagCapsLock = 0x40;
constexpr uint8_t kFlagExtended = 0x80;  // the key followed an 0xE0 or 0xE1 prefix

// Set-1 make codes the services need by name.
constexpr uint8_t kScanQ = 0x10;
constexpr uint8_t kScanNumLock = 0x45;
constexpr uint8_t kScanScrollLock = 0x46;  // Break with Ctrl

struct KeyPress {
  uint8_t scanCode = 0;
  uint8_t shiftFlags = 0;  // including kFlagExtended for keys after a prefix
  bool operator==(const KeyPress&) const = default;
};

using TrapHandler = void (*)();

constexpr int kFirstKeyTrap = 15;
constexpr int kLastKeyTrap = 25;
constexpr int kKeyTrapCount = kLastKeyTrap - kFirstKeyTrap + 1;
// The BIOS type-ahead buffer holds 15 presses; later ones are dropped.
constexpr int kKeyQueueCapacity = 15;

struct KeyTrap {
  bool defined = false;
  uint8_t shiftFlags = 0;
  uint8_t scanCode = 0;
  bool enabled = false;
  TrapHandler handler = nullptr;
  bool pending = false;  // pressed since the last step boundary
  bool held = false;     // its handler is running
};

struct KeyboardState {
  std::array<KeyPress, kKeyQueueCapacity> queue{};  // the KeyQueue, a ring
  int queueFirst = 0;
  int queueCount = 0;
  // The flag byte as a press's ShiftFlags take it: held modifiers (bits 0-3) and the
  // NumLock and CapsLock states. ScrollLock and Insert are kept apart, as they never
  // reach a press's ShiftFlags.
  uint8_t flags = 0;
  bool scrollLock = false;
  bool insertOn = false;
  bool leftShiftDown = false, rightShiftDown = false;
  bool leftCtrlDown = false, rightCtrlDown = false;
  bool leftAltDown = false, rightAltDown = false;
  std::array<KeyTrap, kKeyTrapCount> traps{};
  // Marks set when a key goes down, acted on at the next step boundary.
  bool attention = false;
  bool breakMark = false;
  bool pauseMark = false;
  bool resumeMark = false;
  bool paused = false;
  bool ending = false;  // the program is ending: no further handler runs
  // Named in a run-time error's place; the loop sets it to the running scene.
  const char* currentProcedure = nullptr;
};

KeyboardState& keyboard();
void resetKeyboard();  // also takes the lock states from the host

// ---- Keys in ----------------------------------------------------------------------

// The key-down algorithm for one event from the host: trap match, break, pause, the
// paused state, then the normal handling that updates the flags and queues a press.
void keyEvent(const KeyEvent& event);
// Takes every event the host has waiting through keyEvent, and acts on the host's
// end requests at once.
void collectKeys();
// The KeyQueue's normal handling of a press, and its translation to text.
void queuePress(const KeyPress& press);
bool takePress(KeyPress& press);
void emptyKeyQueue();
// The text a press reads as: "", one character, or "\0" followed by a code.
std::string translatePress(const KeyPress& press);

// Never waits. "" when nothing is pending; when standard input is not the console,
// its next byte, and its end ends the program.
std::string readKey();

// ---- Key traps and the step boundary ---------------------------------------------

void defineKeyTrap(int n, int flags, int scanCode);
void bindKeyTrap(int n, TrapHandler handler);
void enableKeyTrap(int n);

// The step boundary: acts on trap marks, break and pause requests.
void pollEvents();
// Lets host time pass until the deadline or an event, showing the picture first and
// collecting keys after. Every wait of the core goes through here or waitForSoundUntil.
void waitForHost(uint64_t deadlineClocks);
void waitForSoundUntil(uint64_t deadlineSoundClocks);

// ---- The end ---------------------------------------------------------------------

[[noreturn]] void endProgram();
[[noreturn]] void endProgramBecause(EndReason reason);
// The break end: "*Break*", then "Hit any key to return to system" and one key.
[[noreturn]] void breakEnd();

enum class RunError : uint8_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
};
const char* runErrorMessage(RunError error);
// Ends the program with the error's message and the place of the failing step.
[[noreturn]] void raiseError(RunError error, const char* operation);
// The procedure running now, named in an error's place ("in paintArea, StarScene").
void setCurrentProcedure(const char* name);

// ---- Clock and random numbers -----------------------------------------------------

float readClock();  // seconds since local midnight, in the clock's steps
// The monotonic time at which readClock() will next change.
uint64_t nextClockStep();

struct RandomState {
  uint32_t value = 327680;  // 24 bits
};
RandomState& randomState();
void resetRandom();
void seedRandom(double v);
float randomUnit();

// ---- The operating system --------------------------------------------------------

struct RegisterRecord {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};
// Only interrupt 0x21 function 0x0C with AL = 0 (empty the type-ahead buffer) is done
// here; a number above 255 is set to -1 and issues nothing; anything else is refused.
void callInterrupt(int& number, const RegisterRecord& in, RegisterRecord& out);

}  // namespace keytoy
