#include "platform/sdl/display_system.h"

#include <SDL.h>

#include <cstring>

namespace keytoy {

DisplaySystem displaySystemOfDriver(const char* driverName) {
  if (driverName == nullptr) return DisplaySystem::Other;
  if (std::strcmp(driverName, "x11") == 0) return DisplaySystem::X11;
  if (std::strcmp(driverName, "wayland") == 0) return DisplaySystem::Wayland;
  if (std::strcmp(driverName, "offscreen") == 0 || std::strcmp(driverName, "dummy") == 0)
    return DisplaySystem::OffScreen;
  return DisplaySystem::Other;
}

DisplaySystem currentDisplaySystem() {
  return displaySystemOfDriver(SDL_GetCurrentVideoDriver());
}

}  // namespace keytoy
