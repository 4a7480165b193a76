// The keyboard: what each key event does to the flags, the key traps, the break and
// pause requests and the KeyQueue, and the non-blocking key read. The watch only
// records; run control acts on its marks at the step boundary.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace keytoy {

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
  // NumLock and CapsLock states. The ScrollLock and Insert states are not kept: nothing
  // reads them, and they never reach a press's ShiftFlags.
  uint8_t flags = 0;
  bool leftShiftDown = false, rightShiftDown = false;
  bool leftCtrlDown = false, rightCtrlDown = false;
  bool leftAltDown = false, rightAltDown = false;
  std::array<KeyTrap, kKeyTrapCount> traps{};
  // Marks set when a key goes down, taken at the next step boundary.
  bool attention = false;
  bool breakMark = false;
  bool pauseMark = false;
  bool resumeMark = false;
  bool paused = false;
  // Redirected standard input stands in for the keyboard: each byte is a press.
  bool inputIsConsole = true;
};

// ---- Keys in ----------------------------------------------------------------------

// The key-down algorithm for one event from the host: trap match, break, pause, the
// paused state, then the normal handling that updates the flags and queues a press.
void keyEvent(const KeyEvent& event);
// The KeyQueue's normal handling of a press, and its translation to text.
void queuePress(const KeyPress& press);
bool takePress(KeyPress& press);
void emptyKeyQueue();
// The text a press reads as: "", one character, or "\0" followed by a code.
std::string translatePress(const KeyPress& press);

// Never waits. "" when nothing is pending; when standard input is not the console,
// its next byte, and its end ends the program.
std::string readKey();

// ---- Key traps -------------------------------------------------------------------

void defineKeyTrap(int n, int flags, int scanCode);
void bindKeyTrap(int n, TrapHandler handler);
void enableKeyTrap(int n);

// ---- Marks, for the step boundary ---------------------------------------------------

// What the watch marked since it was last asked.
struct KeyMarks {
  std::array<bool, kKeyTrapCount> traps{};  // enabled traps with a handler, pressed
  bool breakRequest = false;
};
// Takes and clears the marks in one step, and switches the paused state on a pause or
// resume mark. A trap whose handler is running keeps its mark until it returns.
KeyMarks takeKeyMarks();
bool keyboardPaused();
// Runs the handler of trap kFirstKeyTrap + index, holding the trap meanwhile; presses
// of it that come while it runs are marked for a later boundary.
void runTrapHandler(int index);

}  // namespace keytoy
