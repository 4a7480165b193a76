#include "platform/headless/png_file.h"

#include <png.h>

#include <cstring>

namespace keytoy {

bool readRgbPng(const std::string& path, RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = "cannot read " + path + ": " + png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    error = "cannot decode " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] =
        (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  return true;
}

namespace {

// The pixels as the bytes libpng takes: RGB, or RGBA for an image with opacities.
std::vector<uint8_t> pixelBytes(const RgbImage& image) {
  const bool withAlpha = !image.alpha.empty();
  const size_t channels = withAlpha ? 4 : 3;
  std::vector<uint8_t> rgb(image.pixels.size() * channels);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    rgb[i * channels] = static_cast<uint8_t>(image.pixels[i] >> 16);
    rgb[i * channels + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
    rgb[i * channels + 2] = static_cast<uint8_t>(image.pixels[i]);
    if (withAlpha) rgb[i * channels + 3] = image.alpha[i];
  }
  return rgb;
}

png_image pngFor(const RgbImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.alpha.empty() ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  return png;
}

}  // namespace

bool writeRgbPng(const std::string& path, const RgbImage& image, std::string& error) {
  std::vector<uint8_t> rgb = pixelBytes(image);
  png_image png = pngFor(image);
  if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = "cannot write " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

bool encodeRgbPng(const RgbImage& image, std::vector<uint8_t>& bytes, std::string& error) {
  std::vector<uint8_t> rgb = pixelBytes(image);
  png_image png = pngFor(image);
  // The first call only measures, the second fills the bytes.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    bytes.resize(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
      bytes.resize(size);
      return true;
    }
  }
  error = std::string("cannot encode a picture: ") + png.message;
  png_image_free(&png);
  return false;
}

}  // namespace keytoy
