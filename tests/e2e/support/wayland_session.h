// A Wayland compositor of the test's own, headless: sway, cage or weston on a private
// runtime folder (so that tests running side by side never meet), run as an unprivileged
// user when the test runs as root, since sway refuses root and cage will not keep it.
// The test reads the screen with grim, asks sway about its windows and outputs, and
// presses keys through a virtual keyboard of its own that sends real evdev codes.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "support/png_reader.h"

namespace keytoy {

// A window of the toy as sway has laid it out.
struct SwayWindow {
  std::string output;  // the output it is on
  int x = 0, y = 0, widthPixels = 0, heightPixels = 0;
  bool fullScreen = false;
  bool focused = false;
  bool idleInhibited = false;  // the screen saver and display power saving stay off
  std::string shell;           // xdg_shell for a Wayland client, xwayland for an X11 one
  std::string appId;           // a Wayland client's app_id
  std::string windowClass;     // an X11 client's class, as WM_CLASS holds it
};

// An output of the compositor, in the layout's coordinates.
struct SwayOutput {
  std::string name;
  int x = 0, y = 0, widthPixels = 0, heightPixels = 0;
};

class WaylandSession {
 public:
  // Starts sway with one output of the given size and key bindings of its own: Alt+Tab
  // and Super+Return each leave a file of their name in the runtime folder when they
  // fire. With Xwayland, as a desktop's sway has it, X11 programs have a display too.
  static std::unique_ptr<WaylandSession> sway(int widthPixels, int heightPixels,
                                              bool withXwayland = false);
  // Starts weston's headless back end, which offers no seat.
  static std::unique_ptr<WaylandSession> westonWithoutSeat();
  // Starts cage with the given options and program as its one client (which then runs
  // as the compositor's user), with more of the compositor's environment.
  static std::unique_ptr<WaylandSession> cage(const std::vector<std::string>& options,
                                              const std::vector<std::string>& program,
                                              const std::vector<std::string>& environment = {});

  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // False, with the reason, when the compositor did not come up.
  bool up(std::string& why) const;
  // The environment for a program of this session: its Wayland display and runtime
  // folder, and Xwayland's display where the session has one.
  std::vector<std::string> environment(const std::vector<std::string>& more = {}) const;
  // What the compositor and its clients wrote on stderr.
  std::string log() const;
  // Whether the compositor is still running.
  bool running() { return compositor_ && compositor_->running(); }
  // The compositor's process, whose children are its clients.
  pid_t compositorPid() const { return compositor_ ? compositor_->pid() : -1; }

  // Starts the toy with stderr into the given file; as the compositor's own user when
  // asked, as a user's desktop runs it (Xwayland lets in only that user). More of the
  // environment as Child takes it: an entry without '=' removes the variable.
  std::unique_ptr<Child> startToy(const std::vector<std::string>& args,
                                  const std::string& stderrPath, bool asCompositorUser = false,
                                  const std::vector<std::string>& moreEnvironment = {});

  // Presses keys through the session's virtual keyboard, as the virtual_keyboard tool
  // names them ("ctrl+alt+q Num_Lock"); true once the compositor has taken them. The
  // keyboard stays the same one, with its lock states, for the whole session.
  bool keys(const std::string& chords);
  // The whole screen as the compositor shows it, or one output of it.
  RgbImage screenshot(const std::string& output = "");
  // Polls the screen (or one output) until the check holds or the time limit passes;
  // the last screenshot is left in last.
  template <typename Check>
  bool waitForScreen(Check check, int timeLimitMs, RgbImage& last, const std::string& output = "");

  // sway only: a command through its IPC socket, with what it printed.
  std::string swaymsg(const std::string& arguments);
  // sway only: the toy's windows and the outputs.
  std::vector<SwayWindow> toyWindows();
  std::vector<SwayOutput> outputs();
  // sway only: waits until the toy has a window that is full screen or not as asked.
  bool waitForToyWindow(bool fullScreen, int timeLimitMs, SwayWindow& window);

  // Whether a binding of the sway session has left its file (alt-tab, super-return),
  // and removes it.
  bool bindingFired(const std::string& name);

 private:
  WaylandSession();
  // Starts the compositor and waits until its socket answers.
  void start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment, bool sway);
  void writeFile(const std::string& name, const std::string& text);

  std::string runtimeDir_;
  std::string display_;
  std::string xDisplay_;
  std::string swaySocket_;
  std::unique_ptr<Child> compositor_;
  std::unique_ptr<class KeyboardProcess> keyboard_;
  std::string failure_;
};

template <typename Check>
bool WaylandSession::waitForScreen(Check check, int timeLimitMs, RgbImage& last,
                                   const std::string& output) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  for (;;) {
    last = screenshot(output);
    if (last.width > 0 && check(last)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(50);
  }
}

}  // namespace keytoy
