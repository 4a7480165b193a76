// The window icon's pixels, written by the build (make_icon) into a source of its own:
// the same picture as the packaged icon of that size. SDL-free header.
#pragma once

#include <cstdint>

namespace keytoy {

extern const int kWindowIconSizePixels;
// 0xAARRGGBB, not premultiplied, row by row from the top.
extern const uint32_t kWindowIconPixels[];

}  // namespace keytoy
