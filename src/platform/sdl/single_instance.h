// One toy per desktop. A copy started while another runs full screen would fight it for
// the focus and the grabs and keep eating keys, so a second copy is refused.
//
// Where there is an X server the rule is kept by the server itself, whatever the copies'
// environments call the display (":0" and "unix:0" are one server) and wherever their
// runtime folders are: the running copy owns a selection named for the toy on the
// display, as window managers own theirs, and the server lets go of it when the copy's
// connection ends, in whatever way the copy ends.
//
// Lock files stand in where no X server can be asked (a Wayland session without one):
// each copy holds an flock on a file named after the session's display for as long as it
// runs; the kernel lets go of the lock when the process ends in any way, so a file left
// behind by a crashed run does not keep the next one out.
//
// A Wayland desktop with Xwayland is one desktop, whether a copy names it by its Xwayland
// display or by its Wayland display: each copy also holds a name made of the process
// that serves the desktop (display_server_process.h) and the user's id, as an abstract
// local socket, which depends on no environment or folder and which the kernel lets go
// of, leaving nothing, when the process ends. SDL-free.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

// What names the desktop session and where its lock files go, as the environment says.
struct SessionEnvironment {
  std::string runtimeDir;      // XDG_RUNTIME_DIR: the user's own folder, cleared at logout
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  uid_t uid = 0;
};

SessionEnvironment sessionEnvironmentFromProcess();

// The lock files of the session: one per display the environment names (a session with
// both an X display and a Wayland display locks both, so that copies started under
// either meet). In XDG_RUNTIME_DIR when that is an absolute path; else in /tmp, with the
// user id in the name so that users do not lock each other out. An X display names its
// screen or not (":0" and ":0.0" are one session).
std::vector<std::string> instanceLockPaths(const SessionEnvironment& environment);

class SingleInstance {
 public:
  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance() { release(); }

  enum class Claim : uint8_t {
    Claimed,   // this copy owns the display's selection until release()
    Taken,     // another copy owns it
    NoServer,  // no X server answers at that display name
  };
  // Claims the toy's selection on the X server of the display.
  Claim claimDisplay(const std::string& x11Display);
  // The connection (a Display*) through which the selection is claimed; null when not.
  void* claimConnection() const { return display_; }
  // Claims the desktop that the process serves (an X server, or a Wayland compositor) for
  // this user. A name that another user holds is passed over, as an unwritable lock file
  // is: a toy that does not start is worse than a second copy. Never NoServer.
  Claim claimDesktop(pid_t server, uid_t uid);

  // Takes every lock file. False, holding none, when another copy holds one of them. A
  // lock file that cannot be made at all (an unwritable folder) is passed over: a toy
  // that does not start is worse than a second copy.
  bool acquire(const std::vector<std::string>& paths);
  // Lets go of the selection and the lock files.
  void release();

 private:
  void releaseDisplay();
  void releaseDesktop();
  void releaseFiles();

  void* display_ = nullptr;  // the connection whose window owns the selection
  int desktopSocket_ = -1;   // bound to the desktop's name while claimed
  std::vector<int> fds_;
};

}  // namespace keytoy
