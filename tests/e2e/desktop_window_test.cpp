// How an adult ends the desktop toy, in a window and full screen, driven by synthetic
// key presses as a person would press them; and what it says without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/x_session.h"
#include "support/process.h"

namespace keytoy {
namespace {

struct QuitKeyCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const QuitKeyCase& c, std::ostream* out) {
  *out << c.name;
}

const QuitKeyCase kQuitKeyCases[] = {
    {"InAWindow", {"--window", "--clock", "12:00:00.00"}},
    // The star scene plays a six-second tune from the start.
    {"FullScreenDuringATune", {"--clock", "12:00:41.00"}},
};

class DesktopQuitKey : public XSessionTest, public ::testing::WithParamInterface<QuitKeyCase> {};

TEST_P(DesktopQuitKey, CtrlAltQEndsTheToyButNotWithNumLockOn) {
  std::unique_ptr<Child> toy = startToy(GetParam().args);
  ASSERT_TRUE(toy->running()) << toyStderr();
  sleepMs(1500);
  session_->keys("Num_Lock ctrl+alt+q");
  sleepMs(700);
  ASSERT_TRUE(toy->running()) << "Ctrl+Alt+Q with NumLock on must be an ordinary press";
  session_->keys("Num_Lock ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(5000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(toyStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopQuitKey, ::testing::ValuesIn(kQuitKeyCases),
                         [](const ::testing::TestParamInfo<QuitKeyCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(Desktop, WithNoDisplayItSaysSoAndExitsOne) {
  ProcessResult p = runProcess(
      KEYTOY_BINARY, {"--window"}, std::nullopt, 20,
      {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", kDesktopLibraryLeaksIgnored});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
}

}  // namespace
}  // namespace keytoy
