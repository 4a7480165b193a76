#include "platform/sdl/quiet_libraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace keytoy {

namespace {

constexpr char kWaylandDriver[] = "wayland";

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

struct QuietSetting {
  const char* name;
  const char* value;
};

// Each library's own setting for it.
constexpr QuietSetting kQuietSettings[] = {
    // libEGL warns, where it finds no GPU, of each driver it tried before the one
    // that draws in memory.
    {"EGL_LOG_LEVEL", "fatal"},
    // Mesa's drivers say so as errors too (Vulkan's zink, there), and their lowest
    // level still shows errors: their log goes nowhere instead.
    {"MESA_LOG_FILE", "/dev/null"},
    // SDL over SDL3 tries PipeWire first for sound, and its client library says on a
    // machine without PipeWire that it finds no configuration.
    {"PIPEWIRE_DEBUG", "0"},
    // SDL over SDL3 calls the end of the Wayland session a fatal error in its own line;
    // the toy ends then as it does at the end of any session, silently. What would stop
    // the toy from showing its window it says in its own words.
    {"SDL_LOGGING", "video=critical"},
};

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

void quietLibrariesThroughTheEnvironment() {
  for (const QuietSetting& setting : kQuietSettings)
    setenv(setting.name, setting.value, /*overwrite=*/0);
}

}  // namespace keytoy
