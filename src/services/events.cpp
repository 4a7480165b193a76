// The step boundary and the ways the program ends. Key events are only recorded as
// marks while they arrive; what changes the program's course happens here, on the
// program's own thread, between two statements of the loop or a scene.
#include <array>
#include <string>
#include <utility>

#include "services/keyboard.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {

// The break end's pause before it waits for the last key, so that keys hammered just
// before the end are thrown away instead of answering the prompt at once.
constexpr uint64_t kEndPromptDelayClocks = kTimerHz / 2;

using ScheduledTraps = std::array<bool, kKeyTrapCount>;

// Turns the marks recorded since the last look into work for this boundary.
void takeMarks(ScheduledTraps& scheduled, bool& breakRequested) {
  KeyboardState& k = keyboard();
  for (size_t i = 0; i < k.traps.size(); ++i) {
    KeyTrap& trap = k.traps[i];
    // A trap whose handler is running keeps its mark for a boundary after it returns.
    if (!trap.pending || trap.held) continue;
    trap.pending = false;
    if (trap.enabled && trap.handler != nullptr) scheduled[i] = true;
  }
  if (std::exchange(k.breakMark, false)) breakRequested = true;
  if (std::exchange(k.pauseMark, false)) k.paused = true;
  if (std::exchange(k.resumeMark, false)) k.paused = false;
}

void runScheduledHandlers(const ScheduledTraps& scheduled) {
  KeyboardState& k = keyboard();
  for (size_t i = 0; i < k.traps.size(); ++i) {
    if (!scheduled[i] || k.ending) continue;
    KeyTrap& trap = k.traps[i];
    trap.held = true;
    trap.handler();
    trap.held = false;
    // Presses that came while it ran are acted on at the next boundary.
    if (trap.pending) k.attention = true;
  }
}

// The common close of the break end and of a run-time error: with a person at the
// console, a prompt and one last key press; then the picture as it stands, and out.
[[noreturn]] void finishWithPrompt(int status, EndReason reason) {
  if (host().inputIsConsole() && host().outputIsConsole()) {
    newLine();
    writeText("Hit any key to return to system");
    uint64_t until = host().nowClocks() + kEndPromptDelayClocks;
    while (host().nowClocks() < until) waitForHost(until);
    emptyKeyQueue();
    KeyPress press;
    while (!takePress(press)) waitForHost(kNoDeadline);
    newLine();
  }
  showPictureIfChanged();
  host().endProcess(status, reason);
}

}  // namespace

void collectKeys() {
  KeyEvent event;
  while (host().nextKeyEvent(event)) keyEvent(event);
  // A window close, a signal or a time limit ends the run at once, even inside a wait.
  if (std::optional<EndReason> reason = host().endRequest()) endProgramBecause(*reason);
}

void pollEvents() {
  KeyboardState& k = keyboard();
  ScheduledTraps scheduled{};
  bool breakRequested = false;
  if (std::exchange(k.attention, false)) takeMarks(scheduled, breakRequested);
  // Paused, the program stands here until a key resumes it; queued tones play on.
  while (k.paused) {
    waitForHost(kNoDeadline);
    if (std::exchange(k.attention, false)) takeMarks(scheduled, breakRequested);
  }
  runScheduledHandlers(scheduled);
  if (breakRequested) breakEnd();
}

void waitForHost(uint64_t deadlineClocks) {
  showPictureIfChanged();
  host().waitUntil(deadlineClocks);
  collectKeys();
}

void waitForSoundUntil(uint64_t deadlineSoundClocks) {
  showPictureIfChanged();
  host().waitForSound(deadlineSoundClocks);
  collectKeys();
}

// ---- The end ---------------------------------------------------------------------

void endProgram() {
  endProgramBecause(EndReason::Quit);
}

void endProgramBecause(EndReason reason) {
  keyboard().ending = true;
  silenceSound();
  host().endProcess(0, reason);
}

void breakEnd() {
  keyboard().ending = true;
  emptyKeyQueue();
  writeText("*Break*");
  silenceSound();
  finishWithPrompt(0, EndReason::Break);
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
  KeyboardState& k = keyboard();
  k.ending = true;
  std::string place = std::string(" in ") + operation;
  if (k.currentProcedure != nullptr) place += std::string(", ") + k.currentProcedure;
  const char* text = runErrorMessage(error);
  newLine();
  writeText(text);
  writeText(place.c_str());
  newLine();
  host().message(text + place);
  silenceSound();
  // A run-time error is a failure, so it does not exit with the success status.
  finishWithPrompt(1, EndReason::Error);
}

void setCurrentProcedure(const char* name) {
  keyboard().currentProcedure = name;
}

}  // namespace keytoy
