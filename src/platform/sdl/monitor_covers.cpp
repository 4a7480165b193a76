#include "platform/sdl/monitor_covers.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/window_icon.h"
#include "platform/sdl/x_faults.h"

namespace keytoy {

namespace {

bool contains(const DisplayArea& outer, const DisplayArea& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void paintBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
}

}  // namespace

std::vector<DisplayArea> areasToCover(const std::vector<DisplayArea>& displays, int toyDisplay) {
  std::vector<DisplayArea> areas;
  if (toyDisplay < 0 || toyDisplay >= static_cast<int>(displays.size())) return areas;
  const DisplayArea& toy = displays[static_cast<size_t>(toyDisplay)];
  for (size_t i = 0; i < displays.size(); ++i) {
    const DisplayArea& area = displays[i];
    if (static_cast<int>(i) == toyDisplay || area.width <= 0 || area.height <= 0) continue;
    if (contains(toy, area)) continue;
    if (std::find(areas.begin(), areas.end(), area) != areas.end()) continue;
    areas.push_back(area);
  }
  return areas;
}

void MonitorCovers::cover(SDL_Window* toy) {
  close();
  if (toy == nullptr) return;
  std::vector<DisplayArea> displays;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) bounds = SDL_Rect{};
    displays.push_back(DisplayArea{bounds.x, bounds.y, bounds.w, bounds.h});
  }
  toyDisplay_ = SDL_GetWindowDisplayIndex(toy);
  for (const DisplayArea& area : areasToCover(displays, toyDisplay_)) {
    // A borderless window the size of the display, placed on it; the window manager
    // takes it as that display's full-screen window. It stays in the task bar: SDL over
    // SDL3 makes a window kept out of it a utility window, which it never shows full
    // screen, and the window manager then frames it beside the display's edges.
    SDL_Window* window = SDL_CreateWindow("keytoy", area.x, area.y, area.width, area.height,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window == nullptr) continue;
    // A cover is the toy's window to the desktop as much as the toy's own: the same
    // class (SDL gives every window of the program the same) and the same icon.
    setWindowIcon(window);
    paintBlack(window);
    windows_.push_back(window);
  }
  if (!windows_.empty()) SDL_RaiseWindow(toy);
}

void MonitorCovers::close() {
  for (SDL_Window* window : windows_) SDL_DestroyWindow(window);
  windows_.clear();
  toyDisplay_ = -1;
}

bool MonitorCovers::isCover(uint32_t windowId) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [windowId](SDL_Window* w) { return SDL_GetWindowID(w) == windowId; });
}

void MonitorCovers::repaint() {
  for (SDL_Window* window : windows_) paintBlack(window);
}

bool MonitorCovers::takenAway(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    return (event.window.event == SDL_WINDOWEVENT_HIDDEN ||
            event.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
           isCover(event.window.windowID);
  }
  for (SDL_Window* window : windows_) {
    if (!destroysXWindow(event, window)) continue;
    // SDL lets go of it when the covers are made again, and would wait for the server
    // to say it was unmapped.
    tellSdlTheXWindowIsUnmapped(window);
    return true;
  }
  return false;
}

}  // namespace keytoy
