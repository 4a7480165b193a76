#include "services/run_control.h"

#include <optional>
#include <string>
#include <utility>

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {

// The pause before an ending waits for its last key, so that keys hammered just
// before the end are thrown away instead of answering the prompt at once.
constexpr uint64_t kEndPromptDelayClocks = kTimerHz / 2;

// How a run ends, thrown wherever it ends and caught only by runProgram(), so that an
// end anywhere in a scene leaves every call in between at once. What the ending then
// says is said by runProgram, outside the services that ended it.
struct ProgramEnd {
  int status = 0;
  EndReason reason = EndReason::Quit;
  // A run-time error's message and the place of the failing step.
  const char* errorText = nullptr;
  std::string errorPlace;
};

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
    if (!std::exchange(run.scheduledTraps[i], false)) continue;
    runTrapHandler(static_cast<int>(i));
  }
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
    // wait.
    endRun(input.endReason);
  }
}

// ---- Ending -----------------------------------------------------------------------

void endProgram() {
  endRun(EndReason::Quit);
}

void endRun(EndReason reason) {
  ProgramEnd end;
  end.reason = reason;
  throw end;
}

void breakEnd() {
  endRun(EndReason::Break);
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
  ProgramEnd end;
  end.status = 1;
  end.reason = EndReason::Error;
  end.errorText = runErrorMessage(error);
  end.errorPlace = std::string(" in ") + operation;
  const char* procedure = machine().run.currentProcedure;
  if (procedure != nullptr) end.errorPlace += std::string(", ") + procedure;
  throw end;
}

void setCurrentProcedure(const char* name) {
  machine().run.currentProcedure = name;
}

// ---- A run ------------------------------------------------------------------------

namespace {

// With a person at the console, the break end and a run-time error wait for one last
// key; otherwise nobody would read their message. A request from outside to end cuts
// the prompt short, and the ending keeps its own status: an error stays a failure.
void promptForTheLastKey() {
  newLine();
  writeText("Hit any key to return to system");
  try {
    uint64_t until = host().nowClocks() + kEndPromptDelayClocks;
    while (host().nowClocks() < until) hostWait(until, Timeline::Monotonic);
    emptyKeyQueue();
    KeyPress press;
    while (!takePress(press)) hostWait(kNoDeadline, Timeline::Monotonic);
    newLine();
  } catch (const ProgramEnd&) {
    // Only the prompt is cut short; the status and reason stay the ending's own.
  }
}

// What an ending does once it has left the program's calls: the speaker goes silent
// whatever the reason; the break end and a run-time error also say why on the screen
// and, with a person at the console, wait for the prompt's key, and the picture is
// shown as it then stands.
void sayLastWords(const ProgramEnd& end) {
  const bool hasWords = end.reason == EndReason::Break || end.reason == EndReason::Error;
  if (end.reason == EndReason::Break) writeText("*Break*");
  if (end.reason == EndReason::Error) {
    newLine();
    writeText(end.errorText);
    writeText(end.errorPlace.c_str());
    newLine();
    host().message(end.errorText + end.errorPlace);
  }
  silenceSound();
  if (!hasWords) return;
  if (machine().run.promptAtEnd) promptForTheLastKey();
  showPictureIfChanged();
}

}  // namespace

RunResult runProgram(Host& runHost, const std::function<void()>& entry) {
  Machine fresh(runHost);
  return runProgram(fresh, entry);
}

RunResult runProgram(Machine& fresh, const std::function<void()>& entry) {
  MachineInPlay inPlay(fresh);
  std::optional<ProgramEnd> end;
  try {
    entry();
  } catch (ProgramEnd& thrown) {
    end = std::move(thrown);
  }
  RunResult result;
  if (end) {
    // Said outside the handler, since the prompt waits, and a wait may end the run again.
    sayLastWords(*end);
    result = RunResult{end->status, end->reason};
  }
  // The host has the last word on the status: the run fails when what it records
  // could not be written whole.
  result.status = fresh.host.shutDown(result.status, result.reason);
  return result;
}

}  // namespace keytoy
