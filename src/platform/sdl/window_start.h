// How the toy's window starts, for the compositors that leave something to it. SDL-free
// header.
#pragma once

#include <cstdint>

#include "platform/sdl/display_system.h"
#include "platform/sdl/window_mode.h"

namespace keytoy {

struct WindowStart {
  int widthPixels = 0;
  int heightPixels = 0;
  uint32_t extraFlags = 0;  // SDL_WindowFlags beside the full-screen or resizable one
};

// The size and flags to make the window with, on SDL's already initialised video: a
// window of the given size, or full screen one of the size of the display it fills.
WindowStart windowStart(WindowMode mode, DisplaySystem system, int windowWidthPixels,
                        int windowHeightPixels);

}  // namespace keytoy
