// Which window system the toy's display is on, decided once SDL has opened its video
// and read by every policy that differs between them. SDL-free header.
#pragma once

#include <cstdint>

namespace keytoy {

enum class DisplaySystem : uint8_t {
  X11,
  Wayland,
  // SDL's drivers that draw off screen, where nobody would see the toy; taken only when
  // asked for by name.
  OffScreen,
  // Any other SDL has (a console's, without a window system): seen, but with none of the
  // policies of X11 or Wayland.
  Other,
};

// The display system of an SDL video driver's name; null names none.
DisplaySystem displaySystemOfDriver(const char* driverName);
// The display system of SDL's video, which is up.
DisplaySystem currentDisplaySystem();

// Whether a person can see a window on it.
inline bool seen(DisplaySystem system) {
  return system != DisplaySystem::OffScreen;
}

}  // namespace keytoy
