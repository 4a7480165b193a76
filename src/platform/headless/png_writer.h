// Writes a picture as a 320x200 RGB PNG, one image pixel per screen pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace keytoy {

bool encodePicturePng(const Picture& picture, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace keytoy
