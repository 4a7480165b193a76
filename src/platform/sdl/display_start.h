// The start of SDL's video for the toy: what SDL is told before it starts, the driver it
// is to take, and, where no display opens, the toy's one line that says why. SDL-free
// header.
#pragma once

#include <functional>
#include <string>

#include "platform/sdl/display_system.h"
#include "platform/sdl/window_mode.h"

namespace keytoy {

// Starts SDL's video on a display someone can see, or on one that draws off screen
// where SDL_VIDEODRIVER names it; beforeInit runs just before SDL takes the display.
// False with the line in error; SDL's video may be up even then, and is ended as it
// always is.
bool startDisplay(WindowMode mode, const std::function<void()>& beforeInit, DisplaySystem& system,
                  std::string& error);

}  // namespace keytoy
