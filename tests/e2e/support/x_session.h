// A desktop session of its own for an end-to-end test: a virtual X server on a display
// number it picks itself (so that tests running side by side never meet), a window
// manager with its usual key bindings, and a connection of the test's own through which
// it reads the screen and acts as a second program would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "support/png_reader.h"
#include "support/process.h"

namespace keytoy {

// Where a window is on the screen.
struct WindowArea {
  unsigned long window = 0;
  int x = 0, y = 0, widthPixels = 0, heightPixels = 0;
};

class XSession {
 public:
  // An empty name means that what the session needs is missing (see missingTools()).
  XSession(int widthPixels, int heightPixels);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // What this machine lacks for a session; empty when all is there.
  static std::string missingTools();
  // A session of two monitors side by side, as Xorg's dummy driver makes them (the
  // server runs as root): kLeftMonitor and kRightMonitor in two_monitors.h.
  static std::unique_ptr<XSession> twoMonitors();
  // What this machine lacks for two monitors; empty when all is there.
  static std::string missingForTwoMonitors();
  // False, with the reason, when the server or the window manager did not come up.
  bool up(std::string& why) const;

  const std::string& display() const { return display_; }
  // The environment for a program of this session: its display, no Wayland display and
  // a runtime folder of its own.
  std::vector<std::string> environment(const std::vector<std::string>& more = {}) const;

  // Starts the toy with stderr into the given file and waits until its window is shown.
  std::unique_ptr<Child> startToy(const std::vector<std::string>& args,
                                  const std::string& stderrPath,
                                  const std::vector<std::string>& moreEnvironment = {},
                                  const std::vector<int>& closedDescriptors = {},
                                  const std::vector<int>& brokenDescriptors = {});
  // The shown window called keytoy; 0 when there is none.
  unsigned long toyWindow();
  // Every shown window called keytoy (the toy's and its covers), with where it is.
  std::vector<WindowArea> toyWindowAreas();
  // The window the window manager calls active; 0 when none.
  unsigned long activeWindow();

  // Presses keys as xdotool names them, "ctrl+alt+q Num_Lock", one after another,
  // delayMs apart.
  void keys(const std::string& sequence, int delayMs = 60);
  // The whole screen as it is shown.
  RgbImage screenshot();
  // Polls the screen until the check holds or the time limit passes; the last screenshot
  // is left in last.
  template <typename Check>
  bool waitForScreen(Check check, int timeLimitMs, RgbImage& last);

  // As a second program: tries to take the keyboard, and gives it back at once if it
  // got it. True when it got it.
  bool keyboardCanBeGrabbed();
  // As a launcher or a menu does: holds the keyboard until releaseKeyboard().
  bool grabKeyboard();
  void releaseKeyboard();
  // The same for the pointer.
  bool pointerCanBeGrabbed();
  bool grabPointer();
  void releasePointer();
  // As a window manager does when its close button or Alt+F4 is used.
  void askToClose(unsigned long window);
  // Shows a window of another program, for the window manager to switch to.
  void showOtherWindow();

  // The keyboard's NumLock and CapsLock lights.
  struct Lights {
    bool numLock = false;
    bool capsLock = false;
  };
  Lights lights();
  // As another program does (a NumLock setter at login): sets the locks without a key.
  void setLocks(const Lights& lights);
  // As xmodmap does ("clear mod2", "add mod3 = Num_Lock"): the NumLock key becomes the
  // only key of ModN, N from 1 to 5.
  void moveNumLockTo(int modNumber);

  // As `xset s SECONDS 0 noblank` does: after that long without input the server's
  // screen saver covers the screen with a window of the root's background (black), which
  // a screenshot sees; 0 turns it off.
  void setScreenSaverSeconds(int seconds);

  // Where a window is on the screen, and whether it is shown.
  struct Placement {
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
  };
  Placement placement(unsigned long window);
  // From now on the session keeps what becomes of the window, however briefly it lasts:
  // a toy that shows its window again a moment after it was hidden leaves no state
  // behind to be seen.
  void watchWindow(unsigned long window);
  // Waits until the watched window has been unmapped or destroyed since watchWindow();
  // false when that did not happen within the time limit.
  bool waitForUnmapped(unsigned long window, int timeLimitMs);

  // A window of the test's own that counts the keys that reach it; it is shown where
  // the window manager puts it and would get the focus from a toy that let it go.
  void showKeyCatcher();
  int keysCaught();

  // What a dock or a task switcher reads of a window (window_identity.cpp): its class as
  // WM_CLASS holds it, and its own icon, the first picture of _NET_WM_ICON, with its
  // opacity (an empty image where it has none).
  struct WindowClass {
    std::string instance;
    std::string className;
  };
  WindowClass windowClass(unsigned long window);
  RgbImage windowIcon(unsigned long window);

  // Ends the window manager, as a crash or a restart of it does.
  void endWindowManager();
  // Ends the X server, as the end of the desktop session does.
  void endServer();

 private:
  XSession() = default;
  // Starts the X server (its command line, without a display) and the window manager.
  void start(const std::string& serverCommand, const std::string& serverName);
  bool pollScreen(bool (*check)(const RgbImage&, const void*), const void* context, int timeLimitMs,
                  RgbImage& last);
  bool windowManagerFramesWindows(std::chrono::steady_clock::time_point deadline);

  TempDir dir_;
  std::string display_;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> windowManager_;
  std::unique_ptr<Child> otherProgram_;
  void* connection_ = nullptr;  // the test's own Display*
  unsigned long keyCatcher_ = 0;
  int keysCaught_ = 0;
  std::string failure_;
};

template <typename Check>
bool XSession::waitForScreen(Check check, int timeLimitMs, RgbImage& last) {
  auto call = [](const RgbImage& image, const void* context) {
    return (*static_cast<const Check*>(context))(image);
  };
  return pollScreen(call, &check, timeLimitMs, last);
}

// What a command printed on stdout, without the last newline.
std::string commandOutput(const std::string& command);

// Whether Xlib connects to a server by this display name.
bool xDisplayReachable(const std::string& name);

// For the toy's environment on a desktop: under the sanitizers, the desktop's own
// libraries (D-Bus, and those SDL loads) keep allocations at exit that are not the toy's;
// the toy's own are checked by the headless and unit tests.
extern const char* const kDesktopLibraryLeaksIgnored;
// The assignment that gives the toy, under ThreadSanitizer, the suppressions of what the
// desktop's libraries do in code not built with the sanitizer.
std::string desktopLibraryRacesIgnored();

// True where SDL 2 is sdl2-compat over SDL 3 (it numbers itself 2.32.50 and up), whose
// X11 back end the toy does not yet meet in every fault.
bool sdlIsCompatOverSdl3();

// The screen of a test's session: 5:4, so that the toy's 4:3 picture, full screen, has
// bars above and below.
constexpr int kSessionWidthPixels = 1280;
constexpr int kSessionHeightPixels = 1024;

// A test of the desktop toy in a session of its own: skipped where the tools are
// missing, failed where the session does not come up.
class XSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Starts the toy with the given audio driver (none: SDL tries every driver it has) and
  // waits until its window is shown; its stderr is kept for toyStderr(). The environment
  // and the closed and broken descriptors are as Child takes them.
  std::unique_ptr<Child> startToy(const std::vector<std::string>& args,
                                  const std::string& audioDriver = "dummy",
                                  std::vector<std::string> moreEnvironment = {},
                                  const std::vector<int>& closedDescriptors = {},
                                  const std::vector<int>& brokenDescriptors = {});
  std::string toyStderr() const;
  // Presses the lock keys whose lights are on, as an adult does before the quit key.
  void turnLightsOff();

  std::unique_ptr<XSession> session_;
  TempDir dir_;
};

}  // namespace keytoy
