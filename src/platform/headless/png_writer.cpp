#include "platform/headless/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace keytoy {

bool writePicturePng(const std::string& path, const Picture& picture, std::string& error) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    uint32_t color = kStandardColorsRgb[picture.colors[picture.pixels[i] & 3] & 15];
    rgb[i * 3 + 0] = static_cast<uint8_t>(color >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(color >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(color);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace keytoy
