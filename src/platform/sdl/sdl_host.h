// The desktop back end on SDL2. This header is SDL-free so that main can make the host
// without seeing SDL.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"

namespace keytoy {

struct DesktopOptions {
  bool window = false;                        // a resizable window instead of full screen
  std::optional<uint32_t> clockCentiseconds;  // time of day at start, then real time
  int volumePercent = kFullVolumePercent;     // the speaker's level, 0..100
};

// Null with error set to one line when no display can be opened.
std::unique_ptr<Host> makeDesktopHost(const DesktopOptions& options, std::string& error);

}  // namespace keytoy
