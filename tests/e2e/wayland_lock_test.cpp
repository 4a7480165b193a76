// The toy under real Wayland compositors, headless: full screen under sway with keys
// pressed as a keyboard presses them and the screen read back; as the one client of
// the cage kiosk; and refused in one line where the compositor offers no seat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"
#include "e2e/support/wayland_session.h"
#include "e2e/support/x_session.h"
#include "platform/host.h"

namespace keytoy {
namespace {

// The output of the sessions: 16:9, so the 4:3 picture has bars left and right.
constexpr int kOutputWidthPixels = 1280;
constexpr int kOutputHeightPixels = 720;
constexpr OutputArea kOutput{0, 0, kOutputWidthPixels, kOutputHeightPixels};

constexpr uint32_t kBlack = 0x000000, kRed = 0xAA0000, kCyan = 0x00AAAA, kWhite = 0xFFFFFF;

// On a screenshot of one output, or of a layout with the output at its left edge.
uint32_t pictureSample(const RgbImage& screen, int x, int y) {
  return keytoy::pictureSample(screen, kOutput, x, y);
}

// Whether the screen shows the picture on the output; what differs is left in first.
bool showsPicture(const RgbImage& screen, const RgbImage& picture, std::string& first) {
  ::testing::AssertionResult shown = keytoy::showsPicture(screen, kOutput, picture);
  first = shown ? "" : shown.message();
  return bool(shown);
}

class SwayLock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = missingProgram({"sway", "swaymsg", "grim", "jq"}); !missing.empty())
      GTEST_SKIP() << missing << " is needed";
    if (std::string(KEYTOY_VIRTUAL_KEYBOARD).empty())
      GTEST_SKIP() << "the virtual keyboard tool was not built (wayland-scanner and "
                      "libxkbcommon-dev are needed)";
    if (withXwayland()) {
      // Xwayland lets in only the compositor's own user, as a desktop's programs are.
      if (geteuid() == 0 && shell(std::string("setpriv --reuid=65534 --regid=65534 "
                                              "--clear-groups test -x ") +
                                  KEYTOY_BINARY) != 0)
        GTEST_SKIP() << "the unprivileged user sway runs as cannot run " << KEYTOY_BINARY;
      if (std::string missing = missingProgram({"Xwayland"}); !missing.empty())
        GTEST_SKIP() << missing << " is needed";
    }
    startSession(withXwayland());
  }

  virtual bool withXwayland() const { return false; }

  // A session whose keyboard is there before the toy starts, as a desktop's is: a
  // keyboard that comes later is one whose lock states SDL 2.26 learns only from the
  // lock keys pressed on it.
  void startSession(bool withXwayland) {
    session_ = WaylandSession::sway(kOutputWidthPixels, kOutputHeightPixels, withXwayland);
    std::string why;
    ASSERT_TRUE(session_->up(why)) << why;
    ASSERT_TRUE(session_->keys("")) << "the virtual keyboard did not start";
  }

  // Starts the toy and waits until sway shows its window focused, full screen or not.
  std::unique_ptr<Child> startToy(std::vector<std::string> args, SwayWindow& window,
                                  bool asCompositorUser = false) {
    bool fullScreen = std::find(args.begin(), args.end(), "--window") == args.end();
    std::unique_ptr<Child> toy = session_->startToy(args, dir_.file("stderr"), asCompositorUser);
    shown_ = session_->waitForToyWindow(fullScreen, 10000, window);
    return toy;
  }

  // Presses the chords of sway's two bindings at whatever has the focus, and tells
  // which of the bindings fired: Alt+Tab, Super+Return.
  std::pair<bool, bool> pressBoundChords() {
    EXPECT_TRUE(session_->keys("alt+Tab super+Return"));
    // A binding runs its command in the background: give it the time to leave its file.
    bool altTab = false, superReturn = false;
    for (int i = 0; i < 25 && !(altTab && superReturn); ++i) {
      sleepMs(40);
      altTab |= session_->bindingFired("alt-tab");
      superReturn |= session_->bindingFired("super-return");
    }
    return {altTab, superReturn};
  }
  std::string toyStderr() { return readFile(dir_.file("stderr")); }
  // What sway shows of the toy, for a failure's message.
  std::string toyWindowsSeen() {
    std::string seen;
    for (const SwayWindow& w : session_->toyWindows())
      seen += w.output + " " + std::to_string(w.widthPixels) + "x" +
              std::to_string(w.heightPixels) + (w.fullScreen ? " full screen" : "") +
              (w.focused ? " focused" : "") + " " + w.shell + "; ";
    return seen.empty() ? "no window of the toy; " : seen;
  }

  // The picture's box and background, as the scenes of the box family draw them.
  bool showsBox(uint32_t boxRgb, uint32_t backgroundRgb) {
    RgbImage last;
    return session_->waitForScreen(
        [&](const RgbImage& s) {
          return pictureSample(s, 160, 100) == boxRgb && pictureSample(s, 10, 10) == backgroundRgb;
        },
        5000, last);
  }

  std::unique_ptr<WaylandSession> session_;
  TempDir dir_;
  bool shown_ = false;
};

TEST_F(SwayLock, FullScreenFocusedWithTheScreenSaverHeldAndTheHeadlessPicture) {
  RgbImage face = faceSnap();
  ASSERT_EQ(face.width, kScreenWidth);
  SwayWindow window;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"}, window);
  ASSERT_TRUE(shown_) << "no focused full-screen window; " << toyStderr();
  EXPECT_EQ(window.output, "HEADLESS-1");
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(window.widthPixels, kOutputWidthPixels);
  EXPECT_EQ(window.heightPixels, kOutputHeightPixels);
  EXPECT_TRUE(window.idleInhibited) << "the screen saver may still start";

  std::string first;
  RgbImage last;
  EXPECT_TRUE(session_->waitForScreen(
      [&](const RgbImage& screen) { return showsPicture(screen, face, first); }, 5000, last))
      << first << "; " << toyStderr();
  EXPECT_TRUE(toy->running());
}

TEST_F(SwayLock, KeysAdvanceTheScenesButNotDuringAPause) {
  // The boxes scene: a cyan square on red; a press turns it red on black and pauses
  // half a second, throwing presses away; the next press after it flashes the screen.
  SwayWindow window;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:01.00"}, window);
  ASSERT_TRUE(shown_) << toyStderr();
  ASSERT_TRUE(showsBox(kCyan, kRed)) << toyStderr();
  sleepMs(700);                        // the scene's first pause is over
  ASSERT_TRUE(session_->keys("a b"));  // b comes 60 ms after a, inside the pause a starts
  ASSERT_TRUE(showsBox(kRed, kBlack));
  RgbImage last;
  auto flashing = [](const RgbImage& screen) { return pictureSample(screen, 10, 10) == kWhite; };
  EXPECT_FALSE(session_->waitForScreen(flashing, 1200, last)) << "b was not thrown away";
  ASSERT_TRUE(session_->keys("c"));
  EXPECT_TRUE(session_->waitForScreen(flashing, 3000, last)) << "c did not advance the scene";
  EXPECT_TRUE(toy->running());
}

// sway's own bindings for Alt+Tab and Super+Return: full screen, the toy asks sway to
// pass every shortcut on to it; in a window it asks nothing, and they fire, which also
// shows that the keys reach sway as its bindings expect them.
TEST_F(SwayLock, CompositorShortcutsReachTheToyFullScreenAndTheCompositorInAWindow) {
  struct Case {
    bool inWindow;
    bool bindingsFire;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    std::vector<std::string> args = {"--clock", "12:00:41.00"};
    if (c.inWindow) args.push_back("--window");
    SwayWindow window;
    std::unique_ptr<Child> toy = startToy(args, window);
    ASSERT_TRUE(shown_) << (c.inWindow ? "in a window" : "full screen") << "; " << toyStderr();
    // The toy asks sway to pass the shortcuts on once it has taken in the focus, which a
    // busy machine can put off past the moment sway calls the window focused; the chords
    // wait until the toy has shown its picture, which it does after its first passes over
    // its events.
    RgbImage last;
    ASSERT_TRUE(session_->waitForScreen(
        [](const RgbImage& screen) {
          return std::any_of(screen.pixels.begin(), screen.pixels.end(),
                             [](uint32_t rgb) { return rgb != 0; });
        },
        10000, last))
        << "the toy showed nothing; " << toyStderr();
    auto [altTab, superReturn] = pressBoundChords();
    const char* mode = c.inWindow ? "in a window" : "full screen";
    EXPECT_EQ(altTab, c.bindingsFire) << "Alt+Tab " << mode;
    EXPECT_EQ(superReturn, c.bindingsFire) << "Super+Return " << mode;
    EXPECT_TRUE(toy->running()) << mode;
    // Nor does a window hold the screen saver off, as full screen does.
    EXPECT_EQ(window.idleInhibited, !c.inWindow) << mode;
    if (!c.inWindow) {
      SwayWindow after;
      EXPECT_TRUE(session_->waitForToyWindow(true, 0, after))
          << "the toy lost full screen or focus";
    }
  }
}

// A desktop's sway runs Xwayland as well, and SDL 2.26 takes X11 first where it can,
// where sway keeps its shortcuts whatever the toy grabs. The toy takes the Wayland way.
class SwayWithXwayland : public SwayLock {
 protected:
  bool withXwayland() const override { return true; }
};

TEST_F(SwayWithXwayland, TheToyStillTakesTheShortcuts) {
  SwayWindow window;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"}, window, true);
  ASSERT_TRUE(shown_) << toyWindowsSeen() << toyStderr();
  EXPECT_EQ(window.shell, "xdg_shell");
  auto [altTab, superReturn] = pressBoundChords();
  EXPECT_FALSE(altTab);
  EXPECT_FALSE(superReturn);
  EXPECT_TRUE(toy->running());
}

// sway ties a window to its menu entry by the Wayland app_id, or by the X11 class of an
// Xwayland client: either way the entry's id. Full screen the toy is a Wayland client;
// in a window SDL's own order decides, X11 for SDL 2.
TEST_F(SwayWithXwayland, TheWindowCarriesTheMenuEntrysIdOnEitherShell) {
  for (bool inWindow : {false, true}) {
    std::vector<std::string> args = {"--clock", "12:00:00.00"};
    if (inWindow) args.push_back("--window");
    SwayWindow window;
    std::unique_ptr<Child> toy = startToy(args, window, true);
    const char* mode = inWindow ? "in a window" : "full screen";
    ASSERT_TRUE(shown_) << mode << "; " << toyWindowsSeen() << toyStderr();
    if (!inWindow) {
      EXPECT_EQ(window.shell, "xdg_shell");
    }
    EXPECT_EQ(window.shell == "xwayland" ? window.windowClass : window.appId, "org.keytoy.keytoy")
        << mode << ", " << window.shell;
    toy.reset();
    for (int i = 0; i < 100 && !session_->toyWindows().empty(); ++i) sleepMs(50);
  }
}

// The end of the session takes Xwayland with it, and with it the toy's own X
// connections (the one-copy rule's among them): the toy ends as it does where there is
// no Xwayland, silently and with status 0, in either mode.
TEST_F(SwayWithXwayland, TheEndOfTheSessionEndsItSilentlyWithStatusZero) {
  for (bool inWindow : {false, true}) {
    const char* mode = inWindow ? "in a window" : "full screen";
    if (inWindow) startSession(true);
    std::vector<std::string> args = {"--clock", "12:00:00.00"};
    if (inWindow) args.push_back("--window");
    SwayWindow window;
    std::unique_ptr<Child> toy = startToy(args, window, true);
    ASSERT_TRUE(shown_) << mode << "; " << toyWindowsSeen() << toyStderr();
    ASSERT_EQ(kill(session_->compositorPid(), SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(5000, status)) << mode << ": the toy outlived the session";
    EXPECT_EQ(status, 0) << mode << ": " << toyStderr();
    EXPECT_EQ(toyStderr(), "") << mode;
  }
}

// One desktop, one copy, whichever way each copy names it: through Xwayland's display
// only (an X11 client of the session) or through the Wayland display only.
TEST_F(SwayWithXwayland, ASecondCopyIsRefusedWhicheverDisplayEachNames) {
  // Without a runtime folder, the X11 copy reaches no Wayland display at all.
  const std::vector<std::string> x11Only = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
  const std::vector<std::string> waylandOnly = {"DISPLAY"};
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"an X11 copy, then a Wayland one", x11Only, waylandOnly},
      {"a Wayland copy, then an X11 one", waylandOnly, x11Only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Child> first =
        session_->startToy({"--clock", "12:00:00.00"}, dir_.file("stderr"), true, c.first);
    ASSERT_TRUE(eventually([&] { return !session_->toyWindows().empty(); }, 10000)) << toyStderr();
    for (const char* mode : {"", "--window"}) {
      std::vector<std::string> args = {"--clock", "12:00:00.00"};
      if (*mode) args.push_back(mode);
      std::unique_ptr<Child> second =
          session_->startToy(args, dir_.file("second-stderr"), true, c.second);
      int status = -1;
      ASSERT_TRUE(second->waitForExit(8000, status)) << "two copies run; " << mode;
      EXPECT_EQ(status, 1) << mode;
      EXPECT_EQ(readFile(dir_.file("second-stderr")),
                "keytoy: already running in this desktop session\n")
          << mode;
    }
    EXPECT_TRUE(first->running()) << toyStderr();
    first->stop();
    ASSERT_TRUE(eventually([&] { return session_->toyWindows().empty(); }, 5000));
  }
}

TEST_F(SwayLock, CtrlAltQEndsItDuringATuneButNotWithNumLockOn) {
  // The star scene plays a six-second tune from the start.
  SwayWindow window;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"}, window);
  ASSERT_TRUE(shown_) << toyStderr();
  sleepMs(1000);
  ASSERT_TRUE(session_->keys("Num_Lock ctrl+alt+q"));
  sleepMs(500);
  ASSERT_TRUE(toy->running()) << "Ctrl+Alt+Q with NumLock on must be an ordinary press";
  ASSERT_TRUE(session_->keys("Num_Lock ctrl+alt+q"));
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(3000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(toyStderr(), "");
}

TEST_F(SwayLock, WithASecondOutputSdlSeesBothAndTheToyFillsTheFocusedOne) {
  session_->swaymsg("create_output");
  std::vector<SwayOutput> outputs = session_->outputs();
  ASSERT_EQ(outputs.size(), 2u) << session_->swaymsg("-t get_outputs");

  // SDL finds the same two displays, where sway put them.
  ProcessResult displays = runProcess(KEYTOY_SDL_DISPLAYS, {}, std::nullopt, 20,
                                      session_->environment({"SDL_VIDEODRIVER=wayland"}));
  ASSERT_EQ(displays.status, 0) << displays.err;
  std::vector<std::string> seen, expected;
  std::stringstream lines(displays.out);
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  for (const SwayOutput& o : outputs)
    expected.push_back(std::to_string(o.x) + " " + std::to_string(o.y) + " " +
                       std::to_string(o.widthPixels) + " " + std::to_string(o.heightPixels));
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);

  // The toy's window lands on the focused output and fills it.
  RgbImage face = faceSnap();
  SwayWindow window;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"}, window);
  ASSERT_TRUE(shown_) << toyStderr();
  EXPECT_EQ(window.output, "HEADLESS-1");
  EXPECT_EQ(window.widthPixels, kOutputWidthPixels);
  EXPECT_EQ(window.heightPixels, kOutputHeightPixels);
  std::string first;
  RgbImage last;
  EXPECT_TRUE(session_->waitForScreen(
      [&](const RgbImage& screen) { return showsPicture(screen, face, first); }, 5000, last,
      window.output))
      << first;

  // Every other output is covered, full screen, with one plain colour: nothing of the
  // desktop shows beside the toy. The covers come once the toy knows where its window
  // is, which SDL may learn only after the compositor has shown it.
  std::vector<SwayWindow> others;
  for (int i = 0; i < 100 && others.size() + 1 < outputs.size(); ++i) {
    if (i > 0) sleepMs(50);
    others.clear();
    for (const SwayWindow& w : session_->toyWindows())
      if (w.output != window.output && w.fullScreen) others.push_back(w);
  }
  ASSERT_EQ(others.size() + 1, outputs.size()) << "an output is not covered; " << toyWindowsSeen();
  SwayWindow still;
  EXPECT_TRUE(session_->waitForToyWindow(true, 0, still) && still.output == window.output)
      << "the covers took the focus or full screen from the toy; " << toyWindowsSeen();
  for (const SwayWindow& other : others) {
    EXPECT_EQ(other.appId, "org.keytoy.keytoy") << "a cover is not named as the toy is";
    RgbImage screen = session_->screenshot(other.output);
    ASSERT_GT(screen.width, 0) << other.output;
    EXPECT_EQ(countColor(screen, screen.at(0, 0)), screen.width * screen.height) << other.output;
  }
}

// The sizes of the buffers a client made, in order, from its protocol log. The Wayland
// library names an object wl_shm_pool@31 in 1.21 and 1.23, and wl_shm_pool#31, after the
// name of its event queue, by 1.26.
std::vector<std::pair<int, int>> bufferSizes(const std::string& log) {
  std::vector<std::pair<int, int>> sizes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::string::size_type at = line.find("-> wl_shm_pool");
    if (at == std::string::npos || line.find(".create_buffer(", at) == std::string::npos) continue;
    int offset = 0, width = 0, height = 0;
    if (std::sscanf(line.c_str() + line.find(", ", at) + 2, "%d, %d, %d", &offset, &width,
                    &height) == 3)
      sizes.emplace_back(width, height);
  }
  return sizes;
}

TEST(BufferSizes, ReadEveryWaylandLibrarysLog) {
  EXPECT_EQ(bufferSizes("[1.2]  -> wl_shm_pool@9.create_buffer(new id wl_buffer@10, 0, 1280, 720, "
                        "5120, 1)\n"
                        "[1.3]  -> wl_surface@3.attach(wl_buffer@10, 0, 0)\n"
                        "[1.4] {mesa egl surface queue}  -> wl_shm_pool#31.create_buffer(new id "
                        "wl_buffer#32, 0, 960, 720, 3840, 1)\n"),
            (std::vector<std::pair<int, int>>{{1280, 720}, {960, 720}}));
}

// cage runs one program and makes its window fill the screen, whether the program asks
// for full screen or not. It may scan a client's buffer that covers its whole output
// straight out, and on the headless back end grim then reads black; a composed output
// shows grim what cage shows. cage 0.1 composes an output turned half round (-r -r);
// later ones have no -r, and their scene graph composes where its environment says so.
std::pair<std::vector<std::string>, std::vector<std::string>> cageComposing() {
  if (commandOutput("cage -h 2>&1").find("\n -r") != std::string::npos) return {{"-r", "-r"}, {}};
  return {{}, {"WLR_SCENE_DISABLE_DIRECT_SCANOUT=1"}};
}

TEST(CageKiosk, TheToyFillsTheOutputAndTheKioskEndsWithIt) {
  if (std::string missing = missingProgram({"cage", "grim", "setpriv"}); !missing.empty())
    GTEST_SKIP() << missing << " is needed";
  // cage gives up root, so its client, the toy, runs as the unprivileged user.
  if (geteuid() == 0 && shell(std::string("setpriv --reuid=65534 --regid=65534 --clear-groups "
                                          "test -x ") +
                              KEYTOY_BINARY) != 0)
    GTEST_SKIP() << "the unprivileged user cage runs as cannot run " << KEYTOY_BINARY;
  RgbImage face = faceSnap();
  ASSERT_EQ(face.width, kScreenWidth);
  for (const char* mode : {"", "--window"}) {
    // The toy's side of the protocol goes to cage's log, where the buffers it draws in
    // can be read.
    std::vector<std::string> toy = {"env", "WAYLAND_DEBUG=client", KEYTOY_BINARY, "--clock",
                                    "12:00:00.00"};
    if (*mode) toy.push_back(mode);
    auto [options, environment] = cageComposing();
    std::unique_ptr<WaylandSession> session = WaylandSession::cage(options, toy, environment);
    std::string why;
    ASSERT_TRUE(session->up(why)) << why;
    std::string first;
    RgbImage last;
    EXPECT_TRUE(session->waitForScreen(
        [&](const RgbImage& screen) { return showsPicture(screen, face, first); }, 8000, last))
        << mode << ": " << first << "; " << session->log();
    EXPECT_TRUE(session->running()) << mode << ": " << session->log();
    // cage first answers "pick your own size"; full screen, the toy's very first buffer
    // already covers the output rather than the window's 960x720. (A window goes through
    // Xwayland, out of this log.)
    if (!*mode) {
      std::vector<std::pair<int, int>> sizes = bufferSizes(session->log());
      EXPECT_FALSE(sizes.empty()) << session->log();
      for (const std::pair<int, int>& size : sizes)
        EXPECT_EQ(size, std::make_pair(kOutputWidthPixels, kOutputHeightPixels));
    }
    // The kiosk lasts as long as the toy: ended, it takes cage with it.
    shell("pkill -TERM -x -P " + std::to_string(session->compositorPid()) + " keytoy");
    bool ended = false;
    for (int waitedMs = 0; waitedMs < 5000 && !ended; waitedMs += 50) {
      ended = !session->running();
      if (!ended) sleepMs(50);
    }
    EXPECT_TRUE(ended) << mode << ": cage outlived the toy";
  }
}

// weston's headless back end has no seat: no keyboard can ever reach a program there.
TEST(WaylandWithoutSeat, TheToySaysSoInOneLineAndExitsWithOne) {
  if (std::string missing = missingProgram({"weston"}); !missing.empty())
    GTEST_SKIP() << missing << " is needed";
  std::unique_ptr<WaylandSession> session = WaylandSession::westonWithoutSeat();
  std::string why;
  ASSERT_TRUE(session->up(why)) << why;
  for (const char* mode : {"", "--window"}) {
    std::vector<std::string> args;
    if (*mode) args.push_back(mode);
    ProcessResult run = runProcess(KEYTOY_BINARY, args, std::nullopt, 20,
                                   session->environment({"SDL_AUDIODRIVER=dummy"}));
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_EQ(run.err,
              "keytoy: cannot open a display: the Wayland display has no seat, so no keyboard "
              "can reach the toy\n")
        << mode;
  }
}

}  // namespace
}  // namespace keytoy
