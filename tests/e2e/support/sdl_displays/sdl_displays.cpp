// sdl_displays
//
// Prints the displays SDL finds on the desktop it is started in, one line each as
// "X Y WIDTH HEIGHT", in SDL's order: what the end-to-end tests compare with where the
// toy's window lands. Exits with 1, and SDL's reason, when no video driver starts.
#include <SDL.h>

#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_displays: %s\n", SDL_GetError());
    return 1;
  }
  int count = SDL_GetNumVideoDisplays();
  for (int index = 0; index < count; ++index) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(index, &bounds) == 0)
      std::printf("%d %d %d %d\n", bounds.x, bounds.y, bounds.w, bounds.h);
  }
  SDL_Quit();
  return 0;
}
