#include "platform/sdl/display_server_process.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace keytoy {

namespace {

pid_t peerProcess(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return 0;
  return peer.pid > 0 ? peer.pid : 0;
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

pid_t xServerProcess(void* display) {
  if (!display) return 0;
  return peerProcess(ConnectionNumber(static_cast<Display*>(display)));
}

pid_t waylandCompositorProcess() {
  // A compositor that started the toy passes it one end of a socket pair that it made.
  if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket && *socket) {
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(socket, &end, 10);
    if (errno != 0 || *end != '\0' || fd < 0 || fd > 1 << 20) return 0;
    return peerProcess(static_cast<int>(fd));
  }
  // Without a runtime folder there is no socket to find, and the Wayland library would
  // say so on stderr for nothing.
  if (!isSet("WAYLAND_DISPLAY") && !isSet("XDG_RUNTIME_DIR")) return 0;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 0;
  pid_t compositor = peerProcess(wl_display_get_fd(display));
  wl_display_disconnect(display);
  return compositor;
}

}  // namespace keytoy
