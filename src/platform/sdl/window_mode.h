// How the toy shows itself on the desktop: full screen, where it locks the keyboard
// and covers every monitor, or in a resizable window, where it locks nothing.
#pragma once

#include <cstdint>

namespace keytoy {

enum class WindowMode : uint8_t { FullScreen, Window };

}  // namespace keytoy
