#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/run_control.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

constexpr uint8_t kScanCtrl = 0x1D;
constexpr uint8_t kScanAlt = 0x38;
constexpr uint8_t kScanShift = 0x2A;
constexpr uint8_t kScanA = 0x1E;

void pressWith(FakeHost& fake, uint64_t atClocks, std::vector<uint8_t> held, uint8_t scanCode,
               bool extended = false) {
  for (uint8_t h : held) fake.keyAt(atClocks, h, true);
  fake.pressAt(atClocks, scanCode, extended);
  for (uint8_t h : held) fake.keyAt(atClocks, h, false);
}
void pressQuit(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl, kScanAlt}, kScanQ);
}
void pressPause(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl}, kScanNumLock);
}
void pressBreak(FakeHost& fake, uint64_t atClocks) {
  pressWith(fake, atClocks, {kScanCtrl}, kScanScrollLock, true);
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

int gHandlerRuns = 0;
std::vector<int> gRunsAfterBoundary;

TEST(RunControl, SeveralTrappedPressesBeforeOneBoundaryRunTheHandlerOnce) {
  FakeHost fake;
  for (int i = 0; i < 3; ++i) pressQuit(fake, 100);
  pressQuit(fake, 200);
  gHandlerRuns = 0;
  gRunsAfterBoundary.clear();
  RunResult result = runOnFakeHost(
      fake, +[] {
        installQuit(+[] { ++gHandlerRuns; });
        waitForHost(150);
        gRunsAfterBoundary.push_back(gHandlerRuns);
        pollEvents();
        gRunsAfterBoundary.push_back(gHandlerRuns);
        pollEvents();
        gRunsAfterBoundary.push_back(gHandlerRuns);
        waitForHost(kNoDeadline);
        pollEvents();
        gRunsAfterBoundary.push_back(gHandlerRuns);
      });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(gRunsAfterBoundary, (std::vector<int>{0, 1, 1, 2}));
}

TEST(RunControl, PressDuringItsOwnHandlerRunsItAgainAtTheNextBoundary) {
  FakeHost fake;
  gHandlerRuns = 0;
  gRunsAfterBoundary.clear();
  runOnFakeHost(
      fake, +[] {
        installQuit(+[] {
          if (++gHandlerRuns > 1) return;
          // The quit key again while its handler runs, and a boundary inside the handler.
          keyEvent({kScanCtrl, false, true});
          keyEvent({kScanAlt, false, true});
          keyEvent({kScanQ, false, true});
          pollEvents();
        });
        keyEvent({kScanCtrl, false, true});
        keyEvent({kScanAlt, false, true});
        keyEvent({kScanQ, false, true});
        pollEvents();
        gRunsAfterBoundary.push_back(gHandlerRuns);
        pollEvents();
        gRunsAfterBoundary.push_back(gHandlerRuns);
      });
  EXPECT_EQ(gRunsAfterBoundary, (std::vector<int>{1, 2}));
}

TEST(RunControl, QuitKeyEndsTheRunAtTheNextBoundary) {
  FakeHost fake;
  pressQuit(fake, 1000);
  RunResult result = runOnFakeHost(
      fake, +[] {
        installQuit(endProgram);
        readKeysForever();
      });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reason, EndReason::Quit);
  EXPECT_EQ(fake.now, 1000u);
  EXPECT_TRUE(fake.keysRead.empty());
}

TEST(RunControl, QuitWhilePausedEndsAfterTheResume) {
  FakeHost fake;
  pressPause(fake, 100);
  pressQuit(fake, 200);
  fake.pressAt(300, kScanShift);  // Shift does not resume
  fake.pressAt(400, kScanA);
  RunResult result = runOnFakeHost(
      fake, +[] {
        installQuit(endProgram);
        readKeysForever();
      });
  EXPECT_EQ(result.reason, EndReason::Quit);
  EXPECT_EQ(fake.now, 400u);
}

TEST(RunControl, PauseHoldsTheBoundaryAndDiscardsTheResumingKey) {
  FakeHost fake;
  pressPause(fake, 100);
  fake.pressAt(5000, kScanA);
  runOnFakeHost(
      fake, +[] {
        waitForHost(kNoDeadline);
        pollEvents();
        EXPECT_EQ(host().nowClocks(), 5000u);
        EXPECT_FALSE(machine().keyboard.paused);
        EXPECT_EQ(readKey(), "");
      });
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

TEST(RunControl, HostEndRequestEndsAWaitAtOnce) {
  FakeHost fake;
  fake.endAtClocks = 700;
  RunResult result = runOnFakeHost(
      fake, +[] { waitForHost(5000); });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reason, EndReason::Until);
  EXPECT_EQ(fake.now, 700u);
}

constexpr uint64_t kBreakAt = 100;
constexpr uint64_t kPromptDelayClocks = kTimerHz / 2;

struct EndCase {
  const char* name;
  bool consoleIn;
  bool consoleOut;
  uint64_t endsAt;
};

const std::vector<EndCase> kEndCases = {
    // At the console the end waits half a second, drops keys pressed meanwhile and
    // ends on the first later press (Shift alone is none).
    {"console", true, true, kBreakAt + kTimerHz},
    {"input redirected", false, true, kBreakAt},
    {"output redirected", true, false, kBreakAt},
};

// A host whose standard input or output can be redirected, and the keys a person
// presses after an end at kBreakAt.
class ConsoleHost : public FakeHost {
 public:
  explicit ConsoleHost(const EndCase& c) { consoleKind = Console{c.consoleIn, c.consoleOut}; }
  void pressKeysAfterEnd() {
    pressAt(kBreakAt + kPromptDelayClocks / 2, kScanA);
    pressAt(kBreakAt + kPromptDelayClocks + 10, kScanShift);
    pressAt(kBreakAt + kTimerHz, kScanA);
  }
  InputByte readInputByte() override { return InputByte::None; }
};

TEST(RunControl, CtrlBreakEndsThroughTheBreakEnd) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    ConsoleHost fake(c);
    pressBreak(fake, kBreakAt);
    fake.pressKeysAfterEnd();
    RunResult result = runOnFakeHost(fake, readKeysForever);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.reason, EndReason::Break);
    EXPECT_EQ(fake.now, c.endsAt);
    EXPECT_TRUE(fake.keysRead.empty());
  }
}

TEST(RunControl, CtrlBreakWhilePausedOnlyResumes) {
  FakeHost fake;
  pressPause(fake, 100);
  pressBreak(fake, 200);
  runOnFakeHost(
      fake, +[] {
        waitForHost(kNoDeadline);
        pollEvents();
        EXPECT_EQ(host().nowClocks(), 200u);
        EXPECT_FALSE(machine().run.ending);
      });
}

TEST(RunControl, RunTimeErrorEndsWithFailureStatusAndItsPlace) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.name);
    ConsoleHost fake(c);
    fake.pressKeysAfterEnd();
    RunResult result = runOnFakeHost(
        fake, +[] {
          waitForHost(kBreakAt);
          setCurrentProcedure("StarScene");
          raiseError(RunError::Overflow, "playTone");
        });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.reason, EndReason::Error);
    EXPECT_EQ(fake.now, c.endsAt);
    EXPECT_EQ(fake.messages, (std::vector<std::string>{"Overflow in playTone, StarScene"}));
  }
}

}  // namespace
}  // namespace keytoy
