// The one operating-system call the program makes, through a register record as the
// PC's software interrupts take one.
#pragma once

#include <cstdint>

namespace keytoy {

struct RegisterRecord {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};
// The operating system's interrupt, and its function 0Ch with AL = 0 in AX: empty the
// type-ahead buffer and read nothing.
constexpr int kDosInterrupt = 0x21;
constexpr uint16_t kFlushTypeAheadAx = 0x0C00;

// Only interrupt 0x21 function 0x0C with AL = 0 (empty the type-ahead buffer) is done
// here; a number above 255 is set to -1 and issues nothing; anything else is refused.
void callInterrupt(int& number, const RegisterRecord& in, RegisterRecord& out);

}  // namespace keytoy
