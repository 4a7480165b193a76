// The full-screen toy on a virtual desktop with a window manager, driven by key presses
// as a person makes them and read back from the screen: what it shows, that a child's
// escapes do not get out, and that an adult's do (the quit key, in both modes, in
// desktop_window_test.cpp).
#include <dirent.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"
#include "e2e/support/x_session.h"
#include "platform/host.h"

namespace keytoy {
namespace {

// The session's one screen, which the toy fills.
constexpr OutputArea kSessionScreen{0, 0, kSessionWidthPixels, kSessionHeightPixels};

constexpr uint32_t kBlack = 0x000000, kRed = 0xAA0000, kCyan = 0x00AAAA, kWhite = 0xFFFFFF;

uint32_t pictureSample(const RgbImage& screen, int x, int y) {
  return keytoy::pictureSample(screen, kSessionScreen, x, y);
}

int countLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class DesktopLock : public XSessionTest {
 protected:
  // The picture's box and background, as the scenes of the box family draw them.
  bool showsBox(uint32_t boxRgb, uint32_t backgroundRgb) {
    RgbImage last;
    return session_->waitForScreen(
        [&](const RgbImage& s) {
          return pictureSample(s, 160, 100) == boxRgb && pictureSample(s, 10, 10) == backgroundRgb;
        },
        5000, last);
  }
};

TEST_F(DesktopLock, FirstSceneFillsTheScreenAt4To3AndMatchesTheHeadlessPicture) {
  RgbImage face = faceSnap();
  ASSERT_EQ(face.width, kScreenWidth);

  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  ::testing::AssertionResult shown = ::testing::AssertionFailure();
  RgbImage last;
  EXPECT_TRUE(session_->waitForScreen(
      [&](const RgbImage& screen) {
        return bool(shown = showsPicture(screen, kSessionScreen, face));
      },
      5000, last))
      << shown.message() << "; " << toyStderr();
  EXPECT_TRUE(toy->running());
}

TEST_F(DesktopLock, KeysAdvanceTheScenesButNotDuringAPause) {
  // The boxes scene: a cyan square on red; a press turns it red on black and pauses
  // half a second, throwing presses away; the next press after it flashes the screen.
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:01.00"});
  ASSERT_TRUE(showsBox(kCyan, kRed)) << toyStderr();
  sleepMs(700);           // the scene's first pause is over
  session_->keys("a b");  // b comes 60 ms after a, inside the pause a starts
  ASSERT_TRUE(showsBox(kRed, kBlack));
  RgbImage last;
  auto flashing = [](const RgbImage& screen) { return pictureSample(screen, 10, 10) == kWhite; };
  EXPECT_FALSE(session_->waitForScreen(flashing, 1200, last)) << "b was not thrown away";
  session_->keys("c");
  EXPECT_TRUE(session_->waitForScreen(flashing, 3000, last)) << "c did not advance the scene";
  EXPECT_TRUE(toy->running());
}

// Started with standard input from a pipe, the toy takes its bytes as key presses: the
// byte ends a key wait that has no deadline, and the pipe's end ends the toy. In a window
// and without a sound device nothing else wakes that wait: no lock to check, no device
// to rest.
TEST_F(DesktopLock, BytesOfARedirectedStandardInputAreKeysAndItsEndEndsTheToy) {
  std::string pipePath = dir_.file("keys");
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  // Read and write, so that neither this open nor the toy's waits for the other side;
  // kept from the toy, whose own copy would keep the pipe from ever ending.
  int keys = open(pipePath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(keys, 0);
  Child toy(KEYTOY_BINARY, {"--window", "--clock", "12:00:01.00"},
            session_->environment({"SDL_AUDIODRIVER=keytoy-none"}), dir_.file("stderr"), {}, {},
            pipePath);
  std::vector<WindowArea> areas;
  ASSERT_TRUE(eventually([&] { return (areas = session_->toyWindowAreas()).size() == 1; }, 5000))
      << toyStderr();
  const OutputArea window{areas[0].x, areas[0].y, areas[0].widthPixels, areas[0].heightPixels};
  auto showsBoxInWindow = [&](uint32_t boxRgb, uint32_t backgroundRgb) {
    RgbImage last;
    return session_->waitForScreen(
        [&](const RgbImage& s) {
          return keytoy::pictureSample(s, window, 160, 100) == boxRgb &&
                 keytoy::pictureSample(s, window, 10, 10) == backgroundRgb;
        },
        5000, last);
  };
  ASSERT_TRUE(showsBoxInWindow(kCyan, kRed)) << toyStderr();
  sleepMs(700);  // the scene's first pause is over: it waits for a key, as long as it takes
  ASSERT_EQ(write(keys, "a", 1), 1);
  EXPECT_TRUE(showsBoxInWindow(kRed, kBlack)) << "the byte did not advance the scene";
  close(keys);
  int status = -1;
  EXPECT_TRUE(toy.waitForExit(10000, status)) << "the end of the input did not end the toy";
  EXPECT_EQ(status, 0) << toyStderr();
}

// The escapes children find, each pressed at the full-screen toy.
TEST_F(DesktopLock, WindowManagerKeysLeaveTheToyInFrontAndTheKeyboardWithIt) {
  session_->showOtherWindow();
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  for (int i = 0; i < 100 && session_->activeWindow() != window; ++i) sleepMs(50);
  ASSERT_EQ(session_->activeWindow(), window);

  for (const char* escape : {"alt+Tab", "alt+F4", "alt+space", "super", "Super_L+d",
                             "ctrl+alt+Left", "ctrl+alt+Right"}) {
    session_->keys(escape);
    sleepMs(300);
    ASSERT_TRUE(toy->running()) << escape;
    EXPECT_EQ(session_->toyWindow(), window) << escape << ": the window is gone";
    EXPECT_EQ(session_->activeWindow(), window) << escape << ": another window is active";
    EXPECT_FALSE(session_->keyboardCanBeGrabbed()) << escape << ": the keyboard is free";
    // Nothing of the window manager or the other window shows over the toy: its bars
    // show one colour in both corners.
    RgbImage screen = session_->screenshot();
    EXPECT_EQ(screen.at(0, 0), screen.at(kSessionWidthPixels - 1, kSessionHeightPixels - 1))
        << escape;
  }
}

TEST_F(DesktopLock, TakesTheKeyboardOnceAnotherProgramLetsGoAndStaysInFrontOfNewWindows) {
  // A menu or launcher that started the toy may still hold the keyboard for a moment.
  ASSERT_TRUE(session_->grabKeyboard());
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  sleepMs(300);
  session_->releaseKeyboard();
  bool free = true;
  for (int i = 0; i < 40 && free; ++i) {
    sleepMs(50);
    free = session_->keyboardCanBeGrabbed();
  }
  EXPECT_FALSE(free) << "the toy did not take the keyboard when it was let go";

  // A new window of another program takes the focus; the toy takes it back.
  session_->showOtherWindow();
  sleepMs(800);
  EXPECT_EQ(session_->activeWindow(), window);
  EXPECT_FALSE(session_->keyboardCanBeGrabbed());
  RgbImage screen = session_->screenshot();
  EXPECT_EQ(screen.at(0, 0), screen.at(kSessionWidthPixels - 1, kSessionHeightPixels - 1));
  EXPECT_TRUE(toy->running());
}

TEST_F(DesktopLock, ShowsItsPictureWhileAnotherProgramHoldsThePointerAndTakesItWhenLetGo) {
  // A menu that started the toy may hold the pointer for a while, as a click's drag.
  RgbImage face = faceSnap();
  ASSERT_TRUE(session_->grabPointer());
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  RgbImage last;
  EXPECT_TRUE(session_->waitForScreen(
      [&](const RgbImage& screen) { return bool(showsPicture(screen, kSessionScreen, face)); },
      3000, last))
      << "no picture while another program holds the pointer; " << toyStderr();
  EXPECT_TRUE(eventually([&] { return !session_->keyboardCanBeGrabbed(); }, 1000));
  session_->releasePointer();
  // Until it holds both it tries ten times a second; a pointer it failed to take but
  // counted as held would wait for the look every two seconds.
  EXPECT_TRUE(eventually([&] { return !session_->pointerCanBeGrabbed(); }, 1000))
      << "the toy did not take the pointer when it was let go";
  EXPECT_TRUE(toy->running());
}

// The toy's window shown over the whole screen, with the keyboard grabbed.
bool coversTheScreen(XSession& session, unsigned long window) {
  XSession::Placement where = session.placement(window);
  return where.viewable && where.x == 0 && where.y == 0 && where.width == kSessionWidthPixels &&
         where.height == kSessionHeightPixels && !session.keyboardCanBeGrabbed();
}

// The toy in front, covering the screen, with the keyboard and the focus.
bool holdsTheScreen(XSession& session, unsigned long window) {
  return coversTheScreen(session, window) && session.activeWindow() == window;
}

std::string describe(XSession& session, unsigned long window) {
  XSession::Placement where = session.placement(window);
  return std::string(where.viewable ? "shown" : "not shown") + " at " + std::to_string(where.x) +
         "," + std::to_string(where.y) + " " + std::to_string(where.width) + "x" +
         std::to_string(where.height) + (session.activeWindow() == window ? ", active" : "") +
         (session.keyboardCanBeGrabbed() ? ", keyboard free" : ", keyboard held");
}

TEST_F(DesktopLock, TakesItsPlaceBackWhenMinimisedOrUnmappedFromOutside) {
  session_->showKeyCatcher();
  // A window destroyed from outside cannot be shown again: the toy's new one takes its
  // place, and the X server's errors about the old one are never a reason to end.
  for (const char* action : {"windowminimize", "windowunmap", "windowclose"}) {
    SCOPED_TRACE(action);
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
    unsigned long window = 0;
    ASSERT_TRUE(eventually(
        [&] {
          window = session_->toyWindow();
          return window != 0 && holdsTheScreen(*session_, window);
        },
        10000))
        << toyStderr();
    session_->watchWindow(window);
    shell("DISPLAY=" + session_->display() + " xdotool " + action + " " + std::to_string(window));
    // The window manager minimises the window in its own time, and the toy may show it
    // again at once: the toy holding the screen counts only once the window was gone.
    // The limits only keep a broken toy from hanging the test.
    ASSERT_TRUE(session_->waitForUnmapped(window, 10000)) << "the window was never taken away";
    EXPECT_TRUE(eventually(
        [&] {
          unsigned long shown = session_->toyWindow();
          if (shown != 0) window = shown;
          return holdsTheScreen(*session_, window);
        },
        10000))
        << describe(*session_, window) << "; " << toyStderr();
    ASSERT_TRUE(toy->running()) << toyStderr();
    // The releases of the last row's quit key came after its toy had gone.
    int caughtBefore = session_->keysCaught();
    session_->keys("a b");
    EXPECT_EQ(session_->keysCaught(), caughtBefore);
    session_->keys("ctrl+alt+q");
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(10000, status)) << "Ctrl+Alt+Q did not end the toy";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(toyStderr(), "");
  }
}

// Another program that destroys the window of a toy in a window does what its close
// button does: the toy ends, silently and with status 0.
TEST_F(DesktopLock, InAWindowAWindowDestroyedFromOutsideEndsItAsTheCloseButtonDoes) {
  std::unique_ptr<Child> toy = startToy({"--window", "--clock", "12:00:41.00"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  shell("DISPLAY=" + session_->display() + " xdotool windowclose " + std::to_string(window));
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(3000, status)) << "the toy outlived its window";
  EXPECT_EQ(status, 0) << toyStderr();
  EXPECT_EQ(toyStderr(), "");
}

TEST_F(DesktopLock, KeepsCoveringTheScreenWhenTheWindowManagerEnds) {
  session_->showKeyCatcher();
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  ASSERT_TRUE(eventually([&] { return holdsTheScreen(*session_, window); }, 5000));
  session_->endWindowManager();
  // Nobody says which window is active any more; the toy's own placement and grab do.
  auto covers = [&] { return coversTheScreen(*session_, window); };
  // The server may still be carrying out the window manager's last requests, which
  // put the window back at its windowed size.
  sleepMs(500);
  EXPECT_TRUE(eventually(covers, 3000));
  // With nobody to keep the toy in front, another program's new window would show
  // above it; the toy raises itself over it again.
  session_->showOtherWindow();
  RgbImage last;
  EXPECT_TRUE(session_->waitForScreen(
      [](const RgbImage& screen) {
        return screen.at(10, 10) == screen.at(kSessionWidthPixels - 1, kSessionHeightPixels - 1);
      },
      3000, last))
      << "another window shows over the toy";
  session_->keys("a b");
  EXPECT_EQ(session_->keysCaught(), 0);
  session_->keys("ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(3000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
}

// The same checks see a toy in a window give way: the lock is what keeps the keys.
TEST_F(DesktopLock, InAWindowTheWindowManagerAndOtherProgramsGetTheKeys) {
  session_->showOtherWindow();
  std::unique_ptr<Child> toy = startToy({"--window", "--clock", "12:00:00.00"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  for (int i = 0; i < 100 && session_->activeWindow() != window; ++i) sleepMs(50);
  ASSERT_EQ(session_->activeWindow(), window);
  EXPECT_TRUE(session_->keyboardCanBeGrabbed());
  session_->keys("alt+Tab");
  for (int i = 0; i < 40 && session_->activeWindow() == window; ++i) sleepMs(50);
  EXPECT_NE(session_->activeWindow(), window);
}

// Full screen the toy keeps the screen saver off; in a window, where it locks nothing, the
// desktop's own screen saver starts as it would without the toy.
TEST_F(DesktopLock, FullScreenHoldsTheScreenSaverOffAndAWindowDoesNot) {
  // A window of the test's own, white, beside a toy in a window: the screen saver's
  // screen is black everywhere.
  session_->showKeyCatcher();
  auto blanked = [](const RgbImage& screen) {
    for (int y = 0; y < screen.height; y += 32)
      for (int x = 0; x < screen.width; x += 32)
        if (screen.at(x, y) != kBlack) return false;
    return true;
  };
  for (bool inWindow : {false, true}) {
    SCOPED_TRACE(inWindow ? "in a window" : "full screen");
    std::vector<std::string> args = {"--clock", "12:00:00.00"};
    if (inWindow) args.push_back("--window");
    std::unique_ptr<Child> toy = startToy(args);
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    // The last input was the window manager's and the toy's start; the saver's time
    // counts from there.
    session_->setScreenSaverSeconds(1);
    RgbImage last;
    EXPECT_EQ(session_->waitForScreen(blanked, 4000, last), inWindow);
    session_->setScreenSaverSeconds(0);
    session_->keys("shift");
    toy->stop();
  }
}

TEST_F(DesktopLock, FullScreenIgnoresACloseRequestWhichEndsAWindow) {
  for (bool inWindow : {false, true}) {
    std::vector<std::string> args = {"--clock", "12:00:00.00"};
    if (inWindow) args.push_back("--window");
    std::unique_ptr<Child> toy = startToy(args);
    unsigned long window = session_->toyWindow();
    ASSERT_NE(window, 0u) << toyStderr();
    session_->askToClose(window);
    int status = -1;
    bool ended = toy->waitForExit(inWindow ? 3000 : 700, status);
    EXPECT_EQ(ended, inWindow) << (inWindow ? "in a window" : "full screen");
    if (ended) {
      EXPECT_EQ(status, 0);
    }
  }
}

TEST_F(DesktopLock, EndSignalsAndTheEndOfTheSessionEndItWithStatusZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"});
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    toy->sendSignal(signal);
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(3000, status)) << "signal " << signal;
    EXPECT_EQ(status, 0) << "signal " << signal;
  }
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"});
  ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
  session_->endServer();
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(3000, status)) << "the end of the X server";
  EXPECT_EQ(status, 0) << toyStderr();
}

// Whether the process ignores SIGPIPE, which the toy does from the start of its main
// on, once its end signals are caught: as early as another program can tell that the
// toy is at work, rather than the system still loading it.
bool ignoresSigpipe(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (SIGPIPE - 1) & 1) != 0;
  }
  return false;
}

TEST_F(DesktopLock, AnEndSignalTheMomentItStartsEndsItWithStatusZero) {
  // The display takes milliseconds to open; a launcher or a session may signal at once.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(round));
      Child toy(KEYTOY_BINARY, {"--clock", "12:00:41.00"},
                session_->environment({"SDL_AUDIODRIVER=dummy"}), dir_.file("stderr"));
      ASSERT_TRUE(toy.started());
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!ignoresSigpipe(toy.pid()) && std::chrono::steady_clock::now() < deadline) {
      }
      toy.sendSignal(signal);
      int status = -1;
      ASSERT_TRUE(toy.waitForExit(5000, status)) << toyStderr();
      ASSERT_EQ(status, 0) << "-1: the signal killed it; " << toyStderr();
    }
  }
}

// SDL's audio thread wakes at every buffer while the device is open, even in silence:
// after a few quiet seconds the toy closes the device, and the next tone opens it again.
TEST_F(DesktopLock, TheSoundDeviceRestsInSilenceAndWakesForTheNextTone) {
  auto audioThreads = [](pid_t pid) {
    int count = 0;
    DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (tasks == nullptr) return -1;
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::string comm =
          readFile("/proc/" + std::to_string(pid) + "/task/" + entry->d_name + "/comm");
      if (comm.rfind("SDLAudio", 0) == 0) ++count;
    }
    closedir(tasks);
    return count;
  };
  // The red face is over within a second; then the toy waits for a key. Each state
  // looked for lasts for seconds once it comes (a device rests only after three quiet
  // ones), so a look every few tens of milliseconds cannot miss it however late it
  // comes; the limits only keep a broken toy from hanging the test.
  constexpr int kStateLimitMs = 20000;
  std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"});
  ASSERT_TRUE(eventually([&] { return session_->toyWindow() != 0; }, kStateLimitMs)) << toyStderr();
  EXPECT_TRUE(eventually([&] { return audioThreads(toy->pid()) == 1; }, kStateLimitMs))
      << "the device plays at first";
  EXPECT_TRUE(eventually([&] { return audioThreads(toy->pid()) == 0; }, kStateLimitMs))
      << "the device rests in a quiet key wait";
  session_->keys("space");
  EXPECT_TRUE(eventually([&] { return audioThreads(toy->pid()) == 1; }, kStateLimitMs))
      << "the next scene's tones wake it";
  session_->keys("ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(10000, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(toyStderr(), "");
}

TEST_F(DesktopLock, WithoutASoundDeviceItRunsSilentlyAndSaysSoInOneLine) {
  // A machine without sound as SDL's drivers and ALSA's library find it: no sound
  // server, and no card of the number asked for.
  const std::vector<std::string> noCard = {"PULSE_SERVER=unix:/nonexistent", "AUDIODEV=hw:99"};
  for (const char* driver : {"nonexistent", "alsa", ""}) {
    SCOPED_TRACE(*driver ? driver : "every driver");
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:41.00"}, driver, noCard);
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    sleepMs(500);
    session_->keys("space");
    sleepMs(300);
    session_->keys("ctrl+alt+q");
    int status = -1;
    ASSERT_TRUE(toy->waitForExit(3000, status));
    EXPECT_EQ(status, 0);
    std::string said = toyStderr();
    EXPECT_EQ(countLines(said), 1) << said;
    EXPECT_EQ(said.rfind("keytoy: sound is off: ", 0), 0u) << said;
  }
}

TEST_F(DesktopLock, ASecondCopyIsRefusedWithOneLineHoweverItNamesTheDesktop) {
  const std::string number = session_->display().substr(1);
  const std::string plantedLock =
      "/tmp/keytoy-" + std::to_string(getuid()) + "-x11-_" + number + ".lock";
  struct Case {
    const char* what;
    std::vector<std::string> firstEnvironment;
    std::vector<std::string> secondEnvironment;
    bool plant;  // something that is not a lock file sits at the /tmp lock's name
    // Another name for the same server, tried only where this system's Xlib takes it:
    // newer ones no longer read "unix" as the local socket.
    std::string otherName = "";
  };
  const Case cases[] = {
      {"the same environment", {}, {}, false},
      {"the display with its screen, :N.0", {}, {"DISPLAY=:" + number + ".0"}, false},
      {"the display as unix:N", {}, {"DISPLAY=unix:" + number}, false, "unix:" + number},
      {"no runtime folder", {}, {"XDG_RUNTIME_DIR"}, false},
      {"another runtime folder", {}, {"XDG_RUNTIME_DIR=" + dir_.path()}, false},
      {"a folder planted at the /tmp lock", {"XDG_RUNTIME_DIR"}, {"XDG_RUNTIME_DIR"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.otherName.empty() && !xDisplayReachable(c.otherName)) {
      std::printf("%s: this system's Xlib reaches no server by that name\n", c.what);
      continue;
    }
    if (c.plant) {
      std::remove(plantedLock.c_str());  // a lock file an earlier run left there
      ASSERT_EQ(mkdir(plantedLock.c_str(), 0700), 0);
    }
    std::unique_ptr<Child> toy = startToy({"--clock", "12:00:00.00"}, "dummy", c.firstEnvironment);
    ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
    for (const char* mode : {"", "--window"}) {
      std::vector<std::string> args;
      if (*mode) args.push_back(mode);
      std::vector<std::string> environment = c.secondEnvironment;
      environment.push_back("SDL_AUDIODRIVER=dummy");
      ProcessResult second =
          runProcess(KEYTOY_BINARY, args, std::nullopt, 8, session_->environment(environment));
      EXPECT_EQ(second.status, 1) << mode;
      EXPECT_EQ(second.err, "keytoy: already running in this desktop session\n") << mode;
    }
    EXPECT_TRUE(toy->running());
    EXPECT_FALSE(session_->keyboardCanBeGrabbed());
    toy->stop();
    if (c.plant) rmdir(plantedLock.c_str());
  }
}

TEST_F(DesktopLock, ACopyThatWasKilledLeavesNothingThatKeepsTheNextOut) {
  std::unique_ptr<Child> first = startToy({"--clock", "12:00:00.00"});
  ASSERT_NE(session_->toyWindow(), 0u) << toyStderr();
  first->sendSignal(SIGKILL);
  int status = 0;
  ASSERT_TRUE(first->waitForExit(3000, status));
  std::unique_ptr<Child> next = startToy({"--clock", "12:00:00.00"});
  EXPECT_NE(session_->toyWindow(), 0u) << toyStderr();
  EXPECT_TRUE(next->running()) << toyStderr();
}

}  // namespace
}  // namespace keytoy
