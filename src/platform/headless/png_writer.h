// Writes a picture as a 320x200 RGB PNG, one image pixel per screen pixel.
#pragma once

#include <string>

#include "platform/host.h"

namespace keytoy {

bool writePicturePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace keytoy
