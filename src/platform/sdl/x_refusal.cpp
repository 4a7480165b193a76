#include "platform/sdl/x_refusal.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/sdl/held_stderr.h"

namespace keytoy {

std::string xServerRefusal() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "";
  // The X library writes a server's refusal to stderr, and says nothing when no server
  // answers at all: what it wrote while connecting is the reason.
  HeldStderr held;
  Display* display = XOpenDisplay(nullptr);
  std::string said = held.take();
  if (display != nullptr) {
    XCloseDisplay(display);
    return "";
  }
  // Its first line, without the line end.
  said = said.substr(0, said.find('\n'));
  if (!said.empty() && said.back() == '\r') said.pop_back();
  return said;
}

}  // namespace keytoy
