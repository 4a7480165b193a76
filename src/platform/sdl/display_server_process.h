// Which process serves a display, as the kernel says of the toy's connection to it (the
// peer of a local socket is the process that listens on it). Under a Wayland compositor
// with Xwayland, the compositor itself listens on the X display's sockets as well as on
// its Wayland socket (it starts Xwayland only to hand them over, and on demand), so a copy
// of the toy that reaches the desktop only through DISPLAY and one that reaches it only
// through WAYLAND_DISPLAY find the same process: one desktop, one name. SDL-free header.
#pragma once

#include <sys/types.h>

namespace keytoy {

// The process at the other end of an X connection (a Display*); 0 where the kernel does
// not say (a connection over the network).
pid_t xServerProcess(void* display);

// The compositor of the Wayland display that the environment names, as SDL will reach it
// (WAYLAND_SOCKET, WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR); 0 where none
// answers. Before SDL starts: SDL takes a WAYLAND_SOCKET for its own.
pid_t waylandCompositorProcess();

}  // namespace keytoy
