// The one operating-system call the program makes: DOS function 0Ch with AL = 0, which
// empties the type-ahead buffer and reads nothing. Any other call is refused.
#include "services/interrupt.h"

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/run_control.h"

namespace keytoy {

namespace {

constexpr int kLastInterrupt = 255;
// The flags a caller may load: carry, parity, auxiliary, zero, sign, trap, direction
// and overflow.
constexpr uint16_t kLoadableFlags = 0x0FD5;

}  // namespace

void callInterrupt(int& number, const RegisterRecord& in, RegisterRecord& out) {
  if (number > kLastInterrupt) {
    // The number is passed by reference so that this can be reported back.
    number = -1;
  } else if (number == kDosInterrupt && in.ax == kFlushTypeAheadAx) {
    // Redirected standard input has no type-ahead buffer to empty: its bytes are
    // presses that a flush does not discard.
    if (machine().keyboard.inputIsConsole) emptyKeyQueue();
    out = in;
    out.flags = in.flags & kLoadableFlags;
  } else {
    raiseError(RunError::IllegalFunctionCall, "callInterrupt");
  }
  pollEvents();
}

}  // namespace keytoy
