// A PNG read by libpng itself, with its opacity: not by the reader the toy's own PNG
// writer is tested with, so that a fault the two share cannot hide.
#pragma once

#include <string>

#include "platform/headless/png_file.h"

namespace keytoy {

// False when libpng cannot read the file. The alpha channel is kept, 255 for each pixel
// of a file that has none.
bool readPngThroughLibpng(const std::string& path, RgbImage& image);

}  // namespace keytoy
