// The adult's way out of the full-screen toy, on a virtual desktop with a window
// manager: Ctrl+Alt+Q goes by the lock lights as the adult sees them, whatever turned
// them on and off, and keeps working whatever a child or another program did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/x_session.h"

namespace keytoy {
namespace {

constexpr int kExitLimitMs = 5000;

using DesktopQuit = XSessionTest;

TEST_F(DesktopQuit, CtrlAltQGoesByTheLightsWhateverTurnedThemOnAndOff) {
  // Each step is keys pressed at the toy, or "num" or "caps": that lock set on by
  // another program, with no key; or "mod3": the NumLock key moved to Mod3, as
  // `xmodmap -e "clear mod2" -e "add mod3 = Num_Lock"` moves it.
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    bool quits;  // the lights are off at the quit key
  };
  const Case cases[] = {
      {"the pause's NumLock, turned off after it", {"ctrl+Num_Lock", "space", "Num_Lock"}, true},
      {"CapsLock pressed in a pause, turned off after it",
       {"Pause", "Caps_Lock", "space", "Caps_Lock"},
       true},
      {"NumLock set by another program, turned off by its key", {"num", "Num_Lock"}, true},
      {"CapsLock set by another program, turned off by its key", {"caps", "Caps_Lock"}, true},
      {"NumLock set by another program", {"num"}, false},
      {"CapsLock set by another program", {"caps"}, false},
      {"NumLock moved to another modifier, then turned on by its key", {"mod3", "Num_Lock"}, false},
      {"NumLock moved to another modifier, then set by another program", {"mod3", "num"}, false},
      {"NumLock moved to another modifier, turned on and off by its key",
       {"mod3", "Num_Lock", "Num_Lock"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session_->moveNumLockTo(2);
    session_->setLocks({false, false});
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    for (const std::string& step : c.steps) {
      if (step == "mod3") {
        session_->moveNumLockTo(3);
      } else if (step == "num" || step == "caps") {
        session_->setLocks({step == "num", step == "caps"});
      } else {
        session_->keys(step);
      }
      sleepMs(150);
    }
    // The scene a press started has ended, and the toy waits for a key.
    if (c.steps.size() > 2) sleepMs(1200);
    XSession::Lights lit = session_->lights();
    ASSERT_EQ(lit.numLock || lit.capsLock, !c.quits);
    session_->keys("ctrl+alt+q");
    int status = -1;
    bool ended = toy->waitForExit(c.quits ? kExitLimitMs : 1000, status);
    EXPECT_EQ(ended, c.quits);
    if (ended) {
      EXPECT_EQ(status, 0);
    }
    toy->stop();
  }
  EXPECT_EQ(toyStderr(), "");
}

// Rounds of a child's mash of the lock keys, Pause and Ctrl+NumLock among other keys;
// after each, an adult turns the lights off, ends a pause with a key and quits.
TEST_F(DesktopQuit, AfterAnyMashOfLockKeysAndPausesTheLightsOffQuitWorks) {
  const std::vector<std::string> mashKeys = {"Num_Lock",      "Caps_Lock", "Scroll_Lock", "Pause",
                                             "ctrl+Num_Lock", "space",     "a",           "Return"};
  constexpr int kRoundKeys = 80;  // four seconds at 20 keys a second
  constexpr auto kMashTime = std::chrono::seconds(60);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, mashKeys.size() - 1);
  auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  while (std::chrono::steady_clock::now() - start < kMashTime) {
    ++rounds;
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    std::ostringstream mash;
    for (int i = 0; i < kRoundKeys; ++i) mash << mashKeys[pick(random)] << ' ';
    session_->keys(mash.str(), 50);
    turnLightsOff();
    session_->keys("space");
    sleepMs(1500);
    session_->keys("ctrl+alt+q");
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(kExitLimitMs, status))
        << "round " << rounds << " did not end after: " << mash.str();
    ASSERT_EQ(status, 0) << "round " << rounds << ": " << toyStderr();
  }
  EXPECT_GE(rounds, 5);
}

TEST_F(DesktopQuit, StartedWithStandardDescriptorsClosedOrBrokenItRunsAndEnds) {
  // Without a sound device the toy has a message to write at once; a broken stderr (a
  // pipe whose reader has gone) loses it, and the toy plays on.
  struct Case {
    const char* what;
    std::vector<int> closed;
    std::vector<int> broken;
    bool bySignal;  // SIGTERM, else Ctrl+Alt+Q
  };
  const Case cases[] = {
      {"stderr closed", {2}, {}, true},
      {"stderr closed", {2}, {}, false},
      {"all three closed", {0, 1, 2}, {}, true},
      {"stderr broken", {}, {2}, true},
      {"stdout and stderr broken", {}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(c.bySignal ? "SIGTERM" : "Ctrl+Alt+Q");
    std::unique_ptr<Child> toy =
        startToy({"--clock", "12:00:00.00"}, "nonexistent", {}, c.closed, c.broken);
    ASSERT_NE(session_->toyWindow(), 0u);
    sleepMs(300);
    ASSERT_TRUE(toy->running()) << "the toy did not outlive its first message";
    if (c.bySignal) {
      toy->sendSignal(SIGTERM);
    } else {
      session_->keys("ctrl+alt+q");
    }
    int status = -1;
    EXPECT_TRUE(toy->waitForExit(kExitLimitMs, status));
    EXPECT_EQ(status, 0);
  }
}

TEST_F(DesktopQuit, AnEndSignalWhileItEndsDoesNotChangeItsStatus) {
  // A desktop session that ends sends SIGHUP and, a moment later, SIGTERM.
  for (int gapMs : {0, 2, 5, 10, 20, 50}) {
    SCOPED_TRACE(gapMs);
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"});
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    toy->sendSignal(SIGHUP);
    sleepMs(gapMs);
    toy->sendSignal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(kExitLimitMs, status));
    EXPECT_EQ(status, 0);
  }
}

// The lines of what the toy said that are its own, not its libraries'.
std::vector<std::string> toyLines(const std::string& said) {
  std::vector<std::string> lines;
  std::istringstream in(said);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("keytoy: ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST_F(DesktopQuit, AStalledSoundDeviceHoldsUpNeitherTheToyNorItsEnd) {
  for (int endSignal : {0, SIGTERM}) {
    SCOPED_TRACE(endSignal == 0 ? "Ctrl+Alt+Q" : "SIGTERM");
    // SDL's disk driver writes the sound into a pipe that nobody reads: once the pipe
    // is full the device's thread blocks for good, and the device is never reported
    // gone.
    std::string pipePath = dir_.file("sound" + std::to_string(endSignal));
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The boxes scene; its third part flashes the screen with runs of short beeps, each
    // call waiting for the one before it to sound.
    std::unique_ptr<Child> toy =
        startToy({"--clock", "12:00:01.00"}, "disk", {"SDL_DISKAUDIOFILE=" + pipePath});
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    sleepMs(1000);
    session_->keys("a");
    sleepMs(1000);
    session_->keys("a");
    sleepMs(1000);
    if (endSignal == 0) {
      session_->keys("ctrl+alt+q");
    } else {
      toy->sendSignal(endSignal);
    }
    int status = -1;
    EXPECT_TRUE(toy->waitForExit(kExitLimitMs, status)) << toyStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(toyLines(toyStderr()),
              std::vector<std::string>{"keytoy: sound is off: the sound device stopped playing"});
    // The pipe is closed only after the toy has gone, so that its writes never fail.
    toy->stop();
    close(reader);
  }
}

}  // namespace
}  // namespace keytoy
