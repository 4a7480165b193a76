#include "services/run_control.h"

#include <string>
#include <utility>

#include "services/machine.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {

// The pause before an ending waits for its last key, so that keys hammered just
// before the end are thrown away instead of answering the prompt at once.
constexpr uint64_t kEndPromptDelayClocks = kTimerHz / 2;

// Thrown only by finish() and caught only by runProgram(), so that an end anywhere in
// a scene leaves every call in between at once.
struct ProgramExit {
  int status = 0;
  EndReason reason = EndReason::Quit;
};

[[noreturn]] void finish(int status, EndReason reason) {
  throw ProgramExit{status, reason};
}

enum class Timeline : uint8_t { Monotonic, Sound };

// Lets host time pass with the picture shown, then takes what came. This is the only
// place where the program gives up the processor.
void hostWait(uint64_t deadline, Timeline timeline) {
  showPictureIfChanged();
  if (timeline == Timeline::Sound) {
    host().waitForSound(deadline);
  } else {
    host().waitUntil(deadline);
  }
  collectInput();
}

void takeMarks() {
  RunControl& run = machine().run;
  KeyMarks marks = takeKeyMarks();
  for (size_t i = 0; i < marks.traps.size(); ++i) {
    if (marks.traps[i]) run.scheduledTraps[i] = true;
  }
  if (marks.breakRequest) run.breakRequested = true;
}

// The first step of every boundary and every wait: the marks become work, and while
// paused the program stands here, collecting, as queued tones play on.
void collectMarks() {
  takeMarks();
  while (keyboardPaused()) {
    hostWait(kNoDeadline, Timeline::Monotonic);
    takeMarks();
  }
}

void runScheduledHandlers() {
  RunControl& run = machine().run;
  for (size_t i = 0; i < run.scheduledTraps.size(); ++i) {
    if (!std::exchange(run.scheduledTraps[i], false) || run.ending) continue;
    runTrapHandler(static_cast<int>(i));
  }
}

void beginEnding(int status, EndReason reason) {
  RunControl& run = machine().run;
  run.ending = true;
  run.endingStatus = status;
  run.endingReason = reason;
}

// The common close of the break end and of a run-time error: with a person at the
// console, a prompt and one last key press; then the picture as it stands, and out.
[[noreturn]] void finishWithPrompt() {
  RunControl& run = machine().run;
  if (run.promptAtEnd) {
    newLine();
    writeText("Hit any key to return to system");
    uint64_t until = host().nowClocks() + kEndPromptDelayClocks;
    while (host().nowClocks() < until) hostWait(until, Timeline::Monotonic);
    emptyKeyQueue();
    KeyPress press;
    while (!takePress(press)) hostWait(kNoDeadline, Timeline::Monotonic);
    newLine();
  }
  showPictureIfChanged();
  finish(run.endingStatus, run.endingReason);
}

}  // namespace

// ---- Going on ---------------------------------------------------------------------

void pollEvents() {
  collectMarks();
  runScheduledHandlers();
  if (machine().run.breakRequested) breakEnd();
}

void waitForHost(uint64_t deadlineClocks) {
  hostWait(deadlineClocks, Timeline::Monotonic);
  collectMarks();
  if (machine().run.breakRequested) breakEnd();
}

void waitForSoundUntil(uint64_t deadlineSoundClocks) {
  hostWait(deadlineSoundClocks, Timeline::Sound);
  collectMarks();
  if (machine().run.breakRequested) breakEnd();
}

void collectInput() {
  HostInput input;
  while (host().nextInput(input)) {
    if (input.kind == HostInput::Kind::Key) {
      keyEvent(input.key);
      continue;
    }
    // A window close, a signal or a time limit ends the run at once, even inside a
    // wait. An ending already under way keeps its own status: an error stays a failure.
    RunControl& run = machine().run;
    if (run.ending) {
      showPictureIfChanged();
      finish(run.endingStatus, run.endingReason);
    }
    endRun(input.endReason);
  }
}

// ---- Ending -----------------------------------------------------------------------

void endProgram() {
  endRun(EndReason::Quit);
}

void endRun(EndReason reason) {
  beginEnding(0, reason);
  silenceSound();
  finish(0, reason);
}

void breakEnd() {
  beginEnding(0, EndReason::Break);
  emptyKeyQueue();
  writeText("*Break*");
  silenceSound();
  finishWithPrompt();
}

const char* runErrorMessage(RunError error) {
  switch (error) {
    case RunError::IllegalFunctionCall:
      return "Illegal function call";
    case RunError::Overflow:
      return "Overflow";
    case RunError::OutOfMemory:
      return "Out of memory";
  }
  return "Unprintable error";
}

void raiseError(RunError error, const char* operation) {
  // A run-time error is a failure, so it does not exit with the success status.
  beginEnding(1, EndReason::Error);
  std::string place = std::string(" in ") + operation;
  const char* procedure = machine().run.currentProcedure;
  if (procedure != nullptr) place += std::string(", ") + procedure;
  const char* text = runErrorMessage(error);
  newLine();
  writeText(text);
  writeText(place.c_str());
  newLine();
  host().message(text + place);
  silenceSound();
  finishWithPrompt();
}

void setCurrentProcedure(const char* name) {
  machine().run.currentProcedure = name;
}

// ---- A run ------------------------------------------------------------------------

RunResult runProgram(Host& runHost, const std::function<void()>& entry) {
  Machine fresh(runHost);
  return runProgram(fresh, entry);
}

RunResult runProgram(Machine& fresh, const std::function<void()>& entry) {
  MachineInPlay inPlay(fresh);
  RunResult result;
  try {
    entry();
  } catch (const ProgramExit& exit) {
    result = RunResult{exit.status, exit.reason};
  }
  // The host has the last word on the status: the run fails when what it records
  // could not be written whole.
  result.status = fresh.host.shutDown(result.status, result.reason);
  return result;
}

}  // namespace keytoy
