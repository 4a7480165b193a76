#include "platform/sdl/window_icon.h"

#include <SDL.h>

#include "platform/sdl/window_icon_pixels.h"

namespace keytoy {

void setWindowIcon(SDL_Window* window) {
  if (window == nullptr) return;
  // SDL only reads the pixels, and copies them for the window system.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(kWindowIconPixels), kWindowIconSizePixels, kWindowIconSizePixels, 32,
      kWindowIconSizePixels * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace keytoy
