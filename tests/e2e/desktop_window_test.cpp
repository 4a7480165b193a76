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

TEST(Desktop, WithNoDisplayItSaysSoInOneLineAndExitsOne) {
  // A runtime folder with no Wayland display in it.
  TempDir runtime;
  // Entries without '=' remove the variable.
  const std::vector<std::vector<std::string>> environments = {
      {"DISPLAY=:9999", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
      {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
      {"DISPLAY=:9999", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime.path()},
      {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER=x11"},
  };
  for (std::vector<std::string> environment : environments) {
    std::string what;
    for (const std::string& entry : environment) what += entry + " ";
    environment.push_back(kDesktopLibraryLeaksIgnored);
    for (const char* mode : {"", "--window"}) {
      std::vector<std::string> args;
      if (*mode) args.push_back(mode);
      ProcessResult p = runProcess(KEYTOY_BINARY, args, std::nullopt, 20, environment);
      EXPECT_EQ(p.status, 1) << what << mode;
      EXPECT_EQ(p.err.rfind("keytoy: cannot open a display: ", 0), 0u) << what << mode;
      EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << what << mode << "\n" << p.err;
    }
  }
}

// An authority file with one MIT-MAGIC-COOKIE-1 entry, as xauth writes one: each field
// a big-endian 16-bit length and its bytes, after the address family.
std::string authorityEntry(const std::string& cookie) {
  auto field = [](const std::string& bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size())} +
           bytes;
  };
  const std::string familyLocal("\x01\x00", 2);
  return familyLocal + field("localhost") + field("0") + field("MIT-MAGIC-COOKIE-1") +
         field(cookie);
}

TEST(Desktop, AServerThatRefusesTheConnectionIsSaidToRefuseItInOneLine) {
  if (std::string missing = XSession::missingTools(); !missing.empty())
    GTEST_SKIP() << missing << " is needed";
  // A server that admits only clients with its cookie, and a toy whose XAUTHORITY has
  // none, as after a wrong XAUTHORITY or a session of another user.
  TempDir dir;
  dir.write("authority", authorityEntry("0123456789abcdef"));
  Child server("sh", {"-c", "exec Xvfb -auth \"$0\" -nolisten tcp -displayfd 3 3>\"$1\"",
                      dir.file("authority"), dir.file("display")});
  std::string number;
  for (int i = 0; i < 200 && (number.empty() || number.back() != '\n'); ++i) {
    sleepMs(50);
    number = readFile(dir.file("display"));
  }
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number.substr(0, number.size() - 1);
  for (const char* mode : {"", "--window"}) {
    SCOPED_TRACE(*mode ? mode : "full screen");
    std::vector<std::string> args;
    if (*mode) args.push_back(mode);
    ProcessResult p =
        runProcess(KEYTOY_BINARY, args, std::nullopt, 20,
                   {"DISPLAY=" + display, "XAUTHORITY=" + dir.file("none"), "WAYLAND_DISPLAY",
                    "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER=dummy", kDesktopLibraryLeaksIgnored});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err.rfind("keytoy: cannot open a display: the X server at '" + display +
                              "' refused the connection: '",
                          0),
              0u)
        << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
}

}  // namespace
}  // namespace keytoy
