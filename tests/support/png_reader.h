// Reads a PNG back into 0xRRGGBB pixels, for comparing pictures in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool readPng(const std::string& path, RgbImage& image);
bool writePng(const std::string& path, const RgbImage& image);

}  // namespace keytoy
