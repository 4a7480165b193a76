#include "services/keyboard.h"

namespace keytoy {

// STUB: replaced by the keyboard work.
namespace {
KeyboardState gKeyboard;
RandomState gRandom;
}
KeyboardState& keyboard() { return gKeyboard; }
void resetKeyboard() { gKeyboard = KeyboardState{}; }
void keyEvent(const KeyEvent&) {}
void collectKeys() {}
void queuePress(const KeyPress&) {}
bool takePress(KeyPress&) { return false; }
void emptyKeyQueue() {}
std::string translatePress(const KeyPress&) { return {}; }
std::string readKey() { return {}; }
void defineKeyTrap(int, int, int) {}
void bindKeyTrap(int, TrapHandler) {}
void enableKeyTrap(int) {}
void pollEvents() {}
void waitForHost(uint64_t deadline) { host().waitUntil(deadline); }
void waitForSoundUntil(uint64_t deadline) { host().waitForSound(deadline); }
void endProgram() { endProgramBecause(EndReason::Quit); }
void endProgramBecause(EndReason reason) { host().endProcess(0, reason); }
void breakEnd() { endProgramBecause(EndReason::Break); }
const char* runErrorMessage(RunError) { return "Illegal function call"; }
void raiseError(RunError, const char*) { host().endProcess(1, EndReason::Error); }
void setCurrentProcedure(const char*) {}
float readClock() { return 0; }
uint64_t nextClockStep() { return host().nextClockStepClocks(); }
RandomState& randomState() { return gRandom; }
void resetRandom() { gRandom = RandomState{}; }
void seedRandom(double) {}
float randomUnit() { return 0; }
void callInterrupt(int&, const RegisterRecord&, RegisterRecord&) {}

}  // namespace keytoy
