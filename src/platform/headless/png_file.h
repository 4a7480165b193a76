// Reads and writes RGB PNG files: the snapshots of headless runs, and the icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  // Empty for an opaque image; otherwise one opacity (0..255) per pixel, and the image is
  // written with an alpha channel.
  std::vector<uint8_t> alpha;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False with a one-line reason when the file cannot be read or written. Reading drops
// any alpha channel.
bool readRgbPng(const std::string& path, RgbImage& image, std::string& error);
bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error);
// The bytes of the PNG file, for a caller that writes the file itself.
bool encodeRgbPng(const RgbImage& image, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace keytoy
