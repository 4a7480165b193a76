#include "platform/headless/png_writer.h"

#include "platform/headless/png_file.h"

namespace keytoy {

namespace {

RgbImage imageOf(const Picture& picture) {
  RgbImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.pixels.resize(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    image.pixels[i] = kStandardColorsRgb[picture.colors[picture.pixels[i] & 3] & 15];
  return image;
}

}  // namespace

bool encodePicturePng(const Picture& picture, std::vector<uint8_t>& bytes, std::string& error) {
  return encodeRgbPng(imageOf(picture), bytes, error);
}

}  // namespace keytoy
