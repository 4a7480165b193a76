#include "platform/sdl/quiet_libraries.h"

#include <dlfcn.h>

#include <algorithm>

namespace keytoy {

namespace {

constexpr char kWaylandDriver[] = "wayland";

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void sayNothing(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                const char* /*format*/, ...) {}

}  // namespace

std::string driversWithoutWayland(const std::vector<std::string>& drivers) {
  if (std::find(drivers.begin(), drivers.end(), kWaylandDriver) == drivers.end()) return "";
  std::string list;
  for (const std::string& driver : drivers) {
    if (driver == kWaylandDriver) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

void quietSoundLibrary() {
  // Never closed: the handler must stay set while SDL uses the library.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  auto setErrorHandler =
      reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setErrorHandler) setErrorHandler(sayNothing);
}

}  // namespace keytoy
