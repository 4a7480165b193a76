#include "platform/sdl/single_instance.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "platform/sdl/x_faults.h"

namespace keytoy {

namespace {

// The selection the running copy owns on its X server.
constexpr char kSelectionName[] = "KEYTOY_RUNNING";

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A display name as a file name part: letters, digits, '-' and '.' kept, the rest '_'.
std::string fileNamePart(const std::string& name) {
  std::string part;
  for (char c : name) {
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.';
    part += kept ? c : '_';
  }
  return part;
}

// "host:0.1" is screen 1 of display 0 on host; the session is the display, "host:0".
std::string withoutScreen(const std::string& display) {
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return display;
  size_t dot = display.find('.', colon);
  return dot == std::string::npos ? display : display.substr(0, dot);
}

}  // namespace

SessionEnvironment sessionEnvironmentFromProcess() {
  SessionEnvironment environment;
  environment.runtimeDir = environmentValue("XDG_RUNTIME_DIR");
  environment.x11Display = environmentValue("DISPLAY");
  environment.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
  environment.uid = getuid();
  return environment;
}

std::vector<std::string> instanceLockPaths(const SessionEnvironment& environment) {
  std::string prefix;
  if (!environment.runtimeDir.empty() && environment.runtimeDir[0] == '/') {
    prefix = environment.runtimeDir + "/keytoy-";
  } else {
    prefix = "/tmp/keytoy-" + std::to_string(environment.uid) + "-";
  }
  std::vector<std::string> paths;
  if (!environment.x11Display.empty())
    paths.push_back(prefix + "x11-" + fileNamePart(withoutScreen(environment.x11Display)) +
                    ".lock");
  if (!environment.waylandDisplay.empty())
    paths.push_back(prefix + "wayland-" + fileNamePart(environment.waylandDisplay) + ".lock");
  return paths;
}

SingleInstance::Claim SingleInstance::claimDisplay(const std::string& x11Display) {
  releaseDisplay();
  if (x11Display.empty()) return Claim::NoServer;
  Display* display = XOpenDisplay(x11Display.c_str());
  if (!display) return Claim::NoServer;
  // Nobody reads this connection: the toy learns of its loss only when it lets go of it
  // at its end, which must then go on as it was.
  keepGoingWhenLost(display);
  Window root = DefaultRootWindow(display);
  // A window that is never shown, there only to own the selection.
  XSetWindowAttributes attributes{};
  Window owner = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                               CopyFromParent, 0, &attributes);
  Atom selection = XInternAtom(display, kSelectionName, False);
  // The look and the claim are one step for the server, so that of two copies started
  // together exactly one gets the selection.
  XGrabServer(display);
  bool taken = XGetSelectionOwner(display, selection) != None;
  if (!taken) XSetSelectionOwner(display, selection, owner, CurrentTime);
  XUngrabServer(display);
  XSync(display, False);
  if (taken) {
    XCloseDisplay(display);
    return Claim::Taken;
  }
  display_ = display;
  return Claim::Claimed;
}

SingleInstance::Claim SingleInstance::claimDesktop(pid_t server, uid_t uid) {
  releaseDesktop();
  // An abstract name: its first byte is zero, and it is no file anywhere.
  std::string name =
      std::string(1, '\0') + "keytoy-" + std::to_string(uid) + "-desktop-" + std::to_string(server);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, sizeof address.sun_path - 1);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Claim::Claimed;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && listen(fd, 1) == 0) {
    desktopSocket_ = fd;
    return Claim::Claimed;
  }
  bool inUse = errno == EADDRINUSE;
  close(fd);
  if (!inUse) return Claim::Claimed;
  // Whose it is: the kernel says who listens on a name.
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Claim::Claimed;
  bool ours = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
    ucred holder{};
    socklen_t credentialsSize = sizeof holder;
    ours = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &credentialsSize) == 0 &&
           holder.uid == uid;
  }
  close(fd);
  return ours ? Claim::Taken : Claim::Claimed;
}

bool SingleInstance::acquire(const std::vector<std::string>& paths) {
  releaseFiles();
  for (const std::string& path : paths) {
    // No following of links: in /tmp another user could point the name elsewhere.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    int locked = 0;
    do {
      locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      bool taken = errno == EWOULDBLOCK;
      close(fd);
      if (!taken) continue;
      releaseFiles();
      return false;
    }
    fds_.push_back(fd);
  }
  return true;
}

void SingleInstance::release() {
  releaseDisplay();
  releaseDesktop();
  releaseFiles();
}

void SingleInstance::releaseDesktop() {
  if (desktopSocket_ >= 0) close(desktopSocket_);
  desktopSocket_ = -1;
}

void SingleInstance::releaseDisplay() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
}

void SingleInstance::releaseFiles() {
  // The files stay: removing one while another copy opens it would let two copies lock
  // two different files of the same name.
  for (int fd : fds_) close(fd);
  fds_.clear();
}

}  // namespace keytoy
