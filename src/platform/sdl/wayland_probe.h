// The Wayland display, looked at before SDL starts: which video driver SDL should take,
// and whether a keyboard can reach the toy at all. SDL 2.26 takes X11 first where both
// are there, and through Xwayland a Wayland compositor keeps its shortcuts while the toy
// is full screen; on a display that offers no seat it crashes inside SDL_Init. SDL-free
// header.
#pragma once

#include <string>

#include "platform/sdl/window_mode.h"

namespace keytoy {

// What the Wayland display that WAYLAND_DISPLAY names (wayland-0 when unset) offers.
enum class WaylandSeat {
  NoDisplay,  // none answers there
  Seat,       // it offers a seat, through which keyboards come and go
  NoSeat,     // it offers none, so no keyboard can ever reach a program on it
};
WaylandSeat probeWaylandSeat();

// Picks SDL's video driver before SDL_Init. Full screen it takes Wayland where a Wayland
// display with a seat answers, so that the compositor is asked to pass its shortcuts on;
// a window locks nothing and keeps SDL's own order. What SDL_VIDEODRIVER names, where it
// is set, goes first. False, with the reason in one line, when the only display there is
// has no seat.
bool chooseVideoDriver(WindowMode mode, std::string& error);

}  // namespace keytoy
