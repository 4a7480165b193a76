// The desktop back end on SDL2. This header is SDL-free so that main can make the host
// without seeing SDL.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/sdl/end_signals.h"

namespace keytoy {

struct DesktopOptions {
  bool window = false;                        // a resizable window instead of full screen
  std::optional<uint32_t> clockCentiseconds;  // time of day at start, then real time
  int volumePercent = kFullVolumePercent;     // the speaker's level, 0..100
};

// Null with error set to one line when no display can be opened. The host owns the end
// signals (SIGTERM, SIGINT, SIGHUP) for its life: given ones already caught, as main
// catches them before anything else, a signal that came since ends the run at its
// start; without, the host catches them itself as it opens.
std::unique_ptr<Host> makeDesktopHost(const DesktopOptions& options, std::string& error,
                                      std::unique_ptr<EndSignals> caughtEndSignals = nullptr);

}  // namespace keytoy
