// Run control: how the program goes on and how it ends. The step boundary acts on
// what the keyboard watch marked; every wait lets host time pass through one rule; the
// ends (the quit key's endProgram, the break end, a run-time error, a request from
// outside) all leave through here. runProgram is where a run begins and where every
// end unwinds to: the break end's and an error's words, the silence and the last
// prompt are said there, once the services they use have been left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/host.h"
#include "services/keyboard.h"

namespace keytoy {

struct RunControl {
  // Trap handlers marked since the last boundary, each to run once there.
  std::array<bool, kKeyTrapCount> scheduledTraps{};
  bool breakRequested = false;
  // With a person at the console, the break end and a run-time error wait for one last
  // key; otherwise nobody would read their message.
  bool promptAtEnd = true;
  // Named in a run-time error's place; the loop sets it to the running scene.
  const char* currentProcedure = nullptr;
};

// ---- Going on ---------------------------------------------------------------------

// The step boundary: takes the keyboard's marks (and stands here while paused), runs
// the handlers of trapped keys, and makes the break end on a break request.
void pollEvents();
// Every wait of the program goes through one of these two: the picture is shown, host
// time passes until the deadline or an event, the keys that came are taken, and then
// the marks are taken as at a boundary, so a pause or a break takes effect inside the
// wait. Handlers run only at the boundary that follows.
void waitForHost(uint64_t deadlineClocks);
void waitForSoundUntil(uint64_t deadlineSoundClocks);  // on the sound timeline
// Takes what the host has waiting, without letting time pass: keys go to the keyboard
// watch, and a request from outside ends the run.
void collectInput();

// ---- Ending -----------------------------------------------------------------------
// Each of these leaves every call in between at once; runProgram does the rest.

// The quit key's handler: silent, status 0.
[[noreturn]] void endProgram();
// The same for any reason but an error: silent unless it is the break end.
[[noreturn]] void endRun(EndReason reason);
// "*Break*", then "Hit any key to return to system" and one key.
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

// ---- A run ------------------------------------------------------------------------

struct RunResult {
  int status = 0;
  EndReason reason = EndReason::Quit;
};
// Builds a fresh machine on the host, runs the entry point on it until the program
// ends, says the ending's last words (the silence, and for the break end and a run-time
// error their text and, with a person at the console, the prompt and its one key),
// shuts the host down and returns how the run ended, with the status the host answers.
RunResult runProgram(Host& host, const std::function<void()>& entry);
// The same on a machine the caller built, which outlives the run.
struct Machine;
RunResult runProgram(Machine& machine, const std::function<void()>& entry);

}  // namespace keytoy
