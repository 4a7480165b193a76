// The desktop toy in a real window on a virtual X display, driven by synthetic key
// presses as a person would press them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/support/child.h"
#include "support/process.h"

namespace keytoy {
namespace {

// The X11 and D-Bus libraries that SDL loads leave allocations behind at exit, outside
// this program's code; a sanitizer build must not fail the run for them.
const char* const kSystemLibraryLeaksIgnored = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (shell("{ command -v Xvfb && command -v xdotool && command -v xdpyinfo; } >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb, xdotool and xdpyinfo are needed";
    // A display number of our own, so that parallel test runs do not meet.
    display_ = ":" + std::to_string(200 + getpid() % 500);
    xvfb_ = std::make_unique<Child>(
        "Xvfb",
        std::vector<std::string>{display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    for (int i = 0; i < 100 && !displayUp(); ++i) sleepMs(50);
    ASSERT_TRUE(displayUp()) << "Xvfb did not start";
  }

  bool displayUp() { return shell("DISPLAY=" + display_ + " xdpyinfo >/dev/null 2>&1") == 0; }

  std::unique_ptr<Child> startToy(const std::vector<std::string>& args) {
    auto toy = std::make_unique<Child>(
        KEYTOY_BINARY, args,
        std::vector<std::string>{"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                                 kSystemLibraryLeaksIgnored},
        dir_.file("stderr"));
    // Wait for the window to be mapped before typing at it.
    shell("DISPLAY=" + display_ + " timeout 10 xdotool search --sync --onlyvisible --name keytoy" +
          " >/dev/null 2>&1");
    sleepMs(300);
    return toy;
  }

  void keys(const std::string& keySequence) {
    shell("DISPLAY=" + display_ + " xdotool key --delay 50 " + keySequence);
  }

  std::string display_;
  std::unique_ptr<Child> xvfb_;
  TempDir dir_;
};

TEST_F(DesktopWindow, CtrlAltQEndsTheToyButNotWithNumLockOn) {
  std::unique_ptr<Child> toy = startToy({"--window", "--clock", "12:00:00.00"});
  ASSERT_TRUE(toy->running()) << readFile(dir_.file("stderr"));

  keys("Num_Lock ctrl+alt+q");
  sleepMs(700);
  EXPECT_TRUE(toy->running()) << "Ctrl+Alt+Q with NumLock on must be an ordinary press";

  keys("Num_Lock");
  sleepMs(200);
  keys("ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(5000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
}

TEST(Desktop, WithNoDisplayItSaysSoAndExitsOne) {
  ProcessResult p = runProcess(
      KEYTOY_BINARY, {"--window"}, std::nullopt, 20,
      {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", kSystemLibraryLeaksIgnored});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
}

}  // namespace
}  // namespace keytoy
