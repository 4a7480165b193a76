#include "platform/sdl/window_start.h"

#include <SDL.h>

namespace keytoy {

WindowStart windowStart(WindowMode mode, DisplaySystem system, int windowWidthPixels,
                        int windowHeightPixels) {
  WindowStart start{windowWidthPixels, windowHeightPixels, 0};
  if (mode == WindowMode::Window) return start;
  // A compositor may leave a full-screen window's size to the program (cage answers the
  // request with 0x0, "pick your own"), and SDL 2.26 then keeps the size the window was
  // made with; so it is made as large as the display it fills.
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
    start.widthPixels = bounds.w;
    start.heightPixels = bounds.h;
  }
  // On Wayland SDL 2.26 asks the compositor to draw a window's decorations; one that
  // answers "draw them yourself" (cage does) makes it hide the window to start again
  // with libdecor, and it never shows it again. A full-screen window has none to ask
  // for.
  if (system == DisplaySystem::Wayland) start.extraFlags |= SDL_WINDOW_BORDERLESS;
  return start;
}

}  // namespace keytoy
