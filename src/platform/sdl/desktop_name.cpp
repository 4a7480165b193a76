#include "platform/sdl/desktop_name.h"

#include <SDL.h>

#include <cstdlib>

namespace keytoy {

void nameWindowsForTheDesktop() {
  // SDL 2.26 and 2.32 read the X11 class from SDL_VIDEO_X11_WMCLASS and the Wayland
  // app_id from SDL_VIDEO_WAYLAND_WMCLASS; SDL 3 reads both from its app id, which an
  // SDL_APP_ID in the environment outranks as it does for every hint.
  setenv("SDL_VIDEO_X11_WMCLASS", kDesktopName, /*overwrite=*/0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopName, /*overwrite=*/0);
  SDL_SetHint("SDL_APP_ID", kDesktopName);
}

}  // namespace keytoy
