// A child at the full-screen toy for a minute: random keys at twenty a second, with
// the escape chords children find among them, on a desktop with a window manager and
// another program's window. The toy lives through it, keeps every key and its memory,
// and the adult's quit key still ends it.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/x_session.h"

namespace keytoy {
namespace {

// Kilobytes of memory the process has in use, 0 when it cannot be read.
long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

using DesktopSoak = XSessionTest;

TEST_F(DesktopSoak, AMinuteOfRandomKeysAndEscapesLeavesItInPlaceAndTheQuitKeyWorking) {
  // Ctrl+Alt+Q, and Ctrl+Pause and Ctrl+ScrollLock (the break end), are left out: they
  // are the ways out.
  const std::vector<std::string> keys = {"a",
                                         "b",
                                         "q",
                                         "z",
                                         "1",
                                         "0",
                                         "space",
                                         "Return",
                                         "Escape",
                                         "Tab",
                                         "BackSpace",
                                         "Left",
                                         "Up",
                                         "F1",
                                         "F5",
                                         "F12",
                                         "shift+a",
                                         "ctrl+a",
                                         "alt+a",
                                         "ctrl+q",
                                         "alt+q",
                                         "shift+q",
                                         "alt+Tab",
                                         "alt+F4",
                                         "alt+space",
                                         "super",
                                         "Super_L+d",
                                         "ctrl+alt+Left",
                                         "ctrl+alt+Right",
                                         "ctrl+Escape",
                                         "Menu",
                                         "Num_Lock",
                                         "Caps_Lock",
                                         "Scroll_Lock",
                                         "Pause",
                                         "ctrl+Num_Lock"};
  constexpr int kBatches = 12;
  constexpr int kBatchKeys = 70;  // five seconds each
  std::mt19937 random(20240612);
  std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);

  session_->showKeyCatcher();
  // Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB, which
  // would look like growth; the sanitizer's other options stay as the session sets them.
  std::unique_ptr<Child> toy =
      startToy({"--clock", "12:00:00.00"}, "dummy",
               {std::string(kDesktopLibraryLeaksIgnored) + ":quarantine_size_mb=0"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  ASSERT_TRUE(eventually([&] { return session_->activeWindow() == window; }, 5000));

  long earlyKilobytes = 0;
  for (int batch = 1; batch <= kBatches; ++batch) {
    std::ostringstream mash;
    for (int i = 0; i < kBatchKeys; ++i) mash << keys[pick(random)] << ' ';
    session_->keys(mash.str(), 50);
    ASSERT_TRUE(toy->running()) << "batch " << batch << ": " << mash.str() << toyStderr();
    EXPECT_EQ(session_->toyWindow(), window) << "batch " << batch;
    EXPECT_EQ(session_->activeWindow(), window) << "batch " << batch;
    EXPECT_FALSE(session_->keyboardCanBeGrabbed()) << "batch " << batch;
    EXPECT_EQ(session_->keysCaught(), 0) << "batch " << batch << ": " << mash.str();
    // The first batch has brought every scene's and library's memory in.
    if (batch == 1) earlyKilobytes = residentKilobytes(toy->pid());
  }
  long lateKilobytes = residentKilobytes(toy->pid());
  ASSERT_GT(earlyKilobytes, 0);
  // Generous: only a steady leak or a queue that grows with the keys goes past it.
  EXPECT_LT(lateKilobytes, earlyKilobytes + earlyKilobytes / 4 + 16 * 1024)
      << "early " << earlyKilobytes << " kB, late " << lateKilobytes << " kB";

  turnLightsOff();
  session_->keys("space");  // ends a pause the mash may have left
  sleepMs(1500);
  session_->keys("ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(5000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace keytoy
