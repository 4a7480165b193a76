#include "services/machine.h"

#include "platform/scan_codes.h"

namespace keytoy {

namespace {
Machine* gInPlay = nullptr;
}  // namespace

Machine::Machine(Host& runHost) : host(runHost) {
  keyboard.flags = runHost.initialLockFlags() & kLockFlags;
  Console console = runHost.console();
  keyboard.inputIsConsole = console.input;
  run.promptAtEnd = console.input && console.output;
}

Machine& machine() {
  return *gInPlay;
}

MachineInPlay::MachineInPlay(Machine& inPlay) : previous_(gInPlay) {
  gInPlay = &inPlay;
}

MachineInPlay::~MachineInPlay() {
  gInPlay = previous_;
}

}  // namespace keytoy
