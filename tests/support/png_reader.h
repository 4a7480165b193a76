// Pictures read back from PNG files, for comparing them in tests.
#pragma once

#include <string>

#include "platform/headless/png_file.h"

namespace keytoy {

inline bool readPng(const std::string& path, RgbImage& image) {
  std::string ignored;
  return readRgbPng(path, image, ignored);
}
inline bool writePng(const std::string& path, const RgbImage& image) {
  std::string ignored;
  return writeRgbPng(path, image, ignored);
}

}  // namespace keytoy
