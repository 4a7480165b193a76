#include "platform/sdl/wayland_probe.h"

#include <SDL.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/quiet_libraries.h"

namespace keytoy {

namespace {

void onGlobal(void* data, wl_registry* /*registry*/, uint32_t /*name*/, const char* interface,
              uint32_t /*version*/) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void onGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemoved};

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

WaylandSeat probeWaylandSeat() {
  // Without a runtime folder there is no socket to find, and the Wayland library would
  // say so on stderr for nothing.
  if (!isSet("WAYLAND_DISPLAY") && !isSet("XDG_RUNTIME_DIR")) return WaylandSeat::NoDisplay;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return WaylandSeat::NoDisplay;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &seat);
  // The display answers once it has announced every global it has.
  bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return WaylandSeat::NoDisplay;
  return seat ? WaylandSeat::Seat : WaylandSeat::NoSeat;
}

bool chooseVideoDriver(WindowMode mode, std::string& error) {
  // A compositor that started the toy on a socket of its own passes it once; looking at
  // it here would take it from SDL.
  if (isSet("WAYLAND_SOCKET")) return true;
  const char* named = std::getenv("SDL_VIDEODRIVER");
  bool waylandNamed = named && std::strstr(named, "wayland");
  if (named && *named && !waylandNamed) return true;

  switch (probeWaylandSeat()) {
    case WaylandSeat::NoDisplay:
      if (!waylandNamed) {
        std::vector<std::string> drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
          drivers.emplace_back(SDL_GetVideoDriver(i));
        std::string others = driversWithoutWayland(drivers);
        if (!others.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
      }
      return true;
    case WaylandSeat::NoSeat:
      if (!waylandNamed && isSet("DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return true;
      }
      error = "the Wayland display has no seat, so no keyboard can reach the toy";
      return false;
    case WaylandSeat::Seat:
      break;
  }
  // An SDL_VIDEODRIVER of the user's own outranks this hint. A window stays on X11 where
  // there is one: SDL 2.26 never shows a window on Wayland whose compositor answers its
  // request for decorations with "draw them yourself" (cage does).
  if (mode == WindowMode::FullScreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  return true;
}

}  // namespace keytoy
