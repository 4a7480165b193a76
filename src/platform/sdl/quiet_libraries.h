// The libraries under SDL write messages of their own to stderr while they look for
// devices: ALSA's a handful of lines on a machine without a sound card, PipeWire's on
// one without PipeWire, the Wayland client library's one in a session without
// XDG_RUNTIME_DIR, Mesa's on a desktop without a GPU. The toy says in one line of its
// own what it could not open, so these are kept quiet. SDL-free.
#pragma once

#include <string>
#include <vector>

namespace keytoy {

// The video drivers for SDL to try where no Wayland display answers, as its driver hint
// lists them: all it has but Wayland's, since SDL would otherwise look for one once X11
// fails, and the Wayland library would say so on stderr. Empty, to leave SDL its own
// order, where it has no Wayland driver.
std::string driversWithoutWayland(const std::vector<std::string>& drivers);

// Gives ALSA's library, where it is installed, an error handler that says nothing; SDL
// loads the same library, which keeps the handler for the rest of the run.
void quietSoundLibrary();

// Sets the environment variables through which the libraries SDL loads later (Mesa's
// EGL and drivers, PipeWire's client) are told to keep their messages to themselves;
// one the user has set already stays as it is. Called before SDL starts any thread.
void quietLibrariesThroughTheEnvironment();

}  // namespace keytoy
