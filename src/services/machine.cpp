#include "services/machine.h"

#include "platform/scan_codes.h"

namespace keytoy {

Machine::Machine(Host& runHost) : host(runHost) {
  keyboard.flags = runHost.initialLockFlags() & kLockFlags;
  Console console = runHost.console();
  keyboard.inputIsConsole = console.input;
  run.promptAtEnd = console.input && console.output;
}

MachineInPlay::MachineInPlay(Machine& inPlay) : previous_(gMachineInPlay) {
  gMachineInPlay = &inPlay;
}

MachineInPlay::~MachineInPlay() {
  gMachineInPlay = previous_;
}

}  // namespace keytoy
