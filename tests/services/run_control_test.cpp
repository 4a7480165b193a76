#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/run_control.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

constexpr uint8_t kScanA = 0x1E;

void pressWith(FakeHost& fake, uint64_t atClocks, std::vector<uint8_t> held, uint8_t scanCode,
               KeyPrefix prefix = KeyPrefix::None) {
  for (uint8_t h : held) fake.keyAt(atClocks, h, KeyMotion::Down);
  fake.pressAt(atClocks, scanCode, prefix);
  for (uint8_t h : held) fake.keyAt(atClocks, h, KeyMotion::Up);
}
void pressQuit(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl, kScanAlt}, kScanQ);
}
void pressPause(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl}, kScanNumLock);
}
void pressBreak(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl}, kScanScrollLock, KeyPrefix::Extended);
}

// The loop's key wait: a read and a boundary after every wait.
[[noreturn]] void readKeysForever() {
  for (;;) {
    readKey();
    pollEvents();
    waitForHost(kNoDeadline);
  }
}

void installQuit(TrapHandler handler) {
  defineKeyTrap(16, kFlagCtrl | kFlagAlt, kScanQ);
  bindKeyTrap(16, handler);
  enableKeyTrap(16);
}

// A trap's handler is a plain function, as the program's own endProgram is, so the
// handlers here count their runs in a global.
int gHandlerRuns = 0;

TEST(RunControl, SeveralTrappedPressesBeforeOneBoundaryRunTheHandlerOnce) {
  FakeHost fake;
  for (int i = 0; i < 3; ++i) pressQuit(fake, 100);
  pressQuit(fake, 200);
  gHandlerRuns = 0;
  std::vector<int> runsAfterBoundary;
  RunResult result = runOnFakeHost(fake, [&] {
    installQuit(+[] { ++gHandlerRuns; });
    waitForHost(150);
    runsAfterBoundary.push_back(gHandlerRuns);
    pollEvents();
    runsAfterBoundary.push_back(gHandlerRuns);
    pollEvents();
    runsAfterBoundary.push_back(gHandlerRuns);
    waitForHost(kNoDeadline);
    pollEvents();
    runsAfterBoundary.push_back(gHandlerRuns);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runsAfterBoundary, (std::vector<int>{0, 1, 1, 2}));
}

TEST(RunControl, PressDuringItsOwnHandlerRunsItAgainAtTheNextBoundary) {
  FakeHost fake;
  gHandlerRuns = 0;
  std::vector<int> runsAfterBoundary;
  runOnFakeHost(fake, [&] {
    installQuit(+[] {
      if (++gHandlerRuns > 1) return;
      // The quit key again while its handler runs, and a boundary inside the handler.
      keyEvent({kScanCtrl, KeyMotion::Down});
      keyEvent({kScanAlt, KeyMotion::Down});
      keyEvent({kScanQ, KeyMotion::Down});
      pollEvents();
    });
    keyEvent({kScanCtrl, KeyMotion::Down});
    keyEvent({kScanAlt, KeyMotion::Down});
    keyEvent({kScanQ, KeyMotion::Down});
    pollEvents();
    runsAfterBoundary.push_back(gHandlerRuns);
    pollEvents();
    runsAfterBoundary.push_back(gHandlerRuns);
  });
  EXPECT_EQ(runsAfterBoundary, (std::vector<int>{1, 2}));
}

// While paused the boundary holds until a key, and that key only resumes: it is not
// read, and Ctrl+Break there ends nothing, so the program runs on.
TEST(RunControl, PauseHoldsTheBoundaryUntilAKeyThatOnlyResumes) {
  struct Case {
    const char* key;
    void (*press)(FakeHost&, uint64_t);
  };
  const Case cases[] = {
      {"a", +[](FakeHost& fake, uint64_t atClocks) { fake.pressAt(atClocks, kScanA); }},
      {"Ctrl+Break", pressBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    FakeHost fake;
    pressPause(fake, 100);
    c.press(fake, 5000);
    uint64_t resumedAt = 0;
    std::string readAfterResume = "unset";
    // An ending unwinds, so a run that gets as far as to look has run on.
    bool ranOn = false;
    runOnFakeHost(fake, [&] {
      waitForHost(kNoDeadline);
      pollEvents();
      resumedAt = host().nowClocks();
      readAfterResume = readKey();
      ranOn = !machine().keyboard.paused;
    });
    EXPECT_EQ(resumedAt, 5000u);
    EXPECT_EQ(readAfterResume, "");
    EXPECT_TRUE(ranOn);
  }
}

TEST(RunControl, WaitsCollectButNeverRunHandlers) {
  FakeHost fake;
  pressQuit(fake, 100);
  RunResult result = runOnFakeHost(
      fake, +[] {
        installQuit(endProgram);
        waitForHost(200);
        waitForSoundUntil(300);
        EXPECT_EQ(host().nowClocks(), 300u);
        EXPECT_TRUE(machine().run.scheduledTraps[16 - kFirstKeyTrap]);
        pollEvents();
        ADD_FAILURE() << "the quit key was not acted on";
      });
  EXPECT_EQ(result.reason, EndReason::Quit);
}

constexpr uint64_t kEndAt = 100;  // when a break or a run-time error comes
constexpr uint64_t kPromptDelayClocks = kTimerHz / 2;

// A host whose standard input or output can be redirected; redirected input has nothing
// to say.
class ConsoleHost : public FakeHost {
 public:
  explicit ConsoleHost(Console kind) { consoleKind = kind; }
  InputByte readInputByte() override { return InputByte::None; }
};

// The keys a person presses after an end at kEndAt: one as the half second the prompt
// waits runs out, Shift alone (which is no press) and one more, at kAnswerAt.
constexpr uint64_t kAnswerAt = kEndAt + kPromptDelayClocks + 2;
void pressKeysAfterEnd(FakeHost& fake) {
  fake.pressAt(kEndAt + kPromptDelayClocks, kScanA);
  fake.pressAt(kEndAt + kPromptDelayClocks + 1, kScanLeftShift);
  fake.pressAt(kAnswerAt, kScanA);
}
void pressBreakAtEndTime(FakeHost& fake) {
  pressBreak(fake, kEndAt);
}
void pressBreakThenKeysAfterEnd(FakeHost& fake) {
  pressBreakAtEndTime(fake);
  pressKeysAfterEnd(fake);
}
void pressQuitKey(FakeHost& fake) {
  pressQuit(fake, 1000);
}
void pressQuitKeyWhilePaused(FakeHost& fake) {
  pressPause(fake, 100);
  pressQuit(fake, 200);
  fake.pressAt(300, kScanLeftShift);  // Shift does not resume
  fake.pressAt(400, kScanA);
}
void pressNothing(FakeHost&) {}

void loopWithQuitKey() {
  installQuit(endProgram);
  readKeysForever();
}
void waitLongerThanTheHostRuns() {
  waitForHost(5000);
}
void failAtEndTime() {
  waitForHost(kEndAt);
  setCurrentProcedure("StarScene");
  raiseError(RunError::Overflow, "playTone");
}

struct EndCase {
  const char* name;
  void (*keys)(FakeHost&) = pressNothing;
  uint64_t hostEndRequestAt = kNoDeadline;
  EndReason hostEndRequest = EndReason::Until;
  void (*entry)() = loopWithQuitKey;
  int status = 0;
  EndReason reason;
  // At the console, with input redirected, with output redirected.
  std::array<uint64_t, 3> endsAt;
  std::vector<std::string> messages = {};
};

const EndCase kEndCases[] = {
    {.name = "quit key",
     .keys = pressQuitKey,
     .reason = EndReason::Quit,
     .endsAt = {1000, 1000, 1000}},
    {.name = "quit key while paused, after the resume",
     .keys = pressQuitKeyWhilePaused,
     .reason = EndReason::Quit,
     .endsAt = {400, 400, 400}},
    {.name = "host end request, at once inside a wait",
     .hostEndRequestAt = 700,
     .entry = waitLongerThanTheHostRuns,
     .reason = EndReason::Until,
     .endsAt = {700, 700, 700}},
    {.name = "Ctrl+Break",
     .keys = pressBreakThenKeysAfterEnd,
     .reason = EndReason::Break,
     .endsAt = {kAnswerAt, kEndAt, kEndAt}},
    {.name = "run-time error",
     .keys = pressKeysAfterEnd,
     .entry = failAtEndTime,
     .status = 1,
     .reason = EndReason::Error,
     .endsAt = {kAnswerAt, kEndAt, kEndAt},
     .messages = {"Overflow in playTone, StarScene"}},
    // A request from outside while an ending's prompt waits, in its half second or
    // for its key, cuts the prompt short and keeps the ending's status and reason.
    {.name = "run-time error, a window close while its prompt waits out its half second",
     .hostEndRequestAt = kEndAt + kPromptDelayClocks / 2,
     .hostEndRequest = EndReason::Close,
     .entry = failAtEndTime,
     .status = 1,
     .reason = EndReason::Error,
     .endsAt = {kEndAt + kPromptDelayClocks / 2, kEndAt, kEndAt},
     .messages = {"Overflow in playTone, StarScene"}},
    {.name = "run-time error, a signal while its prompt waits for a key",
     .hostEndRequestAt = kEndAt + 3 * kTimerHz,
     .hostEndRequest = EndReason::Signal,
     .entry = failAtEndTime,
     .status = 1,
     .reason = EndReason::Error,
     .endsAt = {kEndAt + 3 * kTimerHz, kEndAt, kEndAt},
     .messages = {"Overflow in playTone, StarScene"}},
    {.name = "Ctrl+Break, a time limit while its prompt waits for a key",
     .keys = pressBreakAtEndTime,
     .hostEndRequestAt = kEndAt + 3 * kTimerHz,
     .reason = EndReason::Break,
     .endsAt = {kEndAt + 3 * kTimerHz, kEndAt, kEndAt}},
};

// How each end ends the run, at the console and redirected: when, with which status and
// reason, what it said, and that it silenced the speaker as it began. At the console the
// break end and a run-time error wait half a second, drop the keys pressed meanwhile and
// end on the first later press; none of the ends reads a key, not even the one that
// answers a prompt.
TEST(RunControl, EveryEndHasItsTimeStatusReasonAndMessage) {
  const std::pair<const char*, Console> consoles[] = {{"at the console", Console{true, true}},
                                                      {"input redirected", Console{false, true}},
                                                      {"output redirected", Console{true, false}}};
  for (const EndCase& c : kEndCases) {
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(c.name) + ", " + consoles[i].first);
      ConsoleHost fake(consoles[i].second);
      c.keys(fake);
      fake.endAtClocks = c.hostEndRequestAt;
      fake.endRequestReason = c.hostEndRequest;
      RunResult result = runOnFakeHost(fake, c.entry);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(fake.now, c.endsAt[i]);
      EXPECT_TRUE(fake.keysRead.empty());
      EXPECT_EQ(fake.messages, c.messages);
      EXPECT_EQ(fake.silences, (std::vector<uint64_t>{c.endsAt[2]}));
    }
  }
}

}  // namespace
}  // namespace keytoy
