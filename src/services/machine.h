// The one machine: the host and the state of every service, in one struct with a
// section each. Each run builds a fresh one, and the plain procedures that the scenes
// and the loop call reach the machine in play through machine().
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "services/circle_fill.h"
#include "services/clock_random.h"
#include "services/keyboard.h"
#include "services/music.h"
#include "services/run_control.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

// The scene loop's memory: the scene the previous pass chose, 0 before the first.
struct SceneLoopState {
  int16_t lastScene = 0;
};

struct Machine {
  // Takes the lock states and the kind of standard input from the host.
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host;
  Screen screen;
  PaintQueue paintQueue;  // the area fill's work area
  TonePlayer tonePlayer;
  MusicState music;
  KeyboardState keyboard;
  RandomState random;
  RunControl run;
  SceneLoopState sceneLoop;
};

// The machine in play, set only by MachineInPlay. Seen here so that the services' many
// small reads of their state cost no call.
inline Machine* gMachineInPlay = nullptr;

// The machine in play. Only valid while a MachineInPlay is alive.
inline Machine& machine() {
  return *gMachineInPlay;
}
inline Host& host() {
  return machine().host;
}

// Puts a machine in play for its lifetime, and the previous one back after it.
class MachineInPlay {
 public:
  explicit MachineInPlay(Machine& machine);
  ~MachineInPlay();
  MachineInPlay(const MachineInPlay&) = delete;
  MachineInPlay& operator=(const MachineInPlay&) = delete;

 private:
  Machine* previous_;
};

}  // namespace keytoy
