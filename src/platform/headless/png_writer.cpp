#include "platform/headless/png_writer.h"

#include "platform/headless/png_file.h"

namespace keytoy {

bool writePicturePng(const std::string& path, const Picture& picture, std::string& error) {
  RgbImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.pixels.resize(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    image.pixels[i] = kStandardColorsRgb[picture.colors[picture.pixels[i] & 3] & 15];
  return writeRgbPng(path, image, error);
}

}  // namespace keytoy
