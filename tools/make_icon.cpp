// make_icon SNAP.png CROP_ROWS SIZE OUT.png
//
// Build step that turns a headless snap of the toy's picture into a SIZE x SIZE desktop
// icon: the centred region CROP_ROWS rows tall that looks square on the toy's 4:3 screen,
// scaled by area averaging. It uses only libpng, which the toy needs anyway.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "icon_image.h"

namespace {

using keytoy::icon::Image;

bool readPng(const char* path, Image& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) {
    error = std::string("cannot read ") + path + ": " + png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    error = std::string("cannot decode ") + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image.widthPixels = static_cast<int>(png.width);
  image.heightPixels = static_cast<int>(png.height);
  image.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] =
        (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  return true;
}

bool writePng(const char* path, const Image& image, std::string& error) {
  std::vector<uint8_t> rgb(image.pixels.size() * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(image.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(image.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(image.pixels[i]);
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.widthPixels);
  png.height = static_cast<png_uint_32>(image.heightPixels);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path, 0, rgb.data(), 0, nullptr)) {
    error = std::string("cannot write ") + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

// A whole positive number, or 0 when the text is anything else.
int parseCount(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0 || value > 4096) return 0;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: make_icon SNAP.png CROP_ROWS SIZE OUT.png\n", stderr);
    return 2;
  }
  int cropRows = parseCount(argv[2]);
  int sizePixels = parseCount(argv[3]);
  if (cropRows == 0 || sizePixels == 0) {
    std::fputs("make_icon: CROP_ROWS and SIZE are whole numbers from 1 to 4096\n", stderr);
    return 2;
  }
  std::string error;
  Image picture;
  keytoy::icon::CropRegion region;
  if (!readPng(argv[1], picture, error) ||
      !keytoy::icon::squareCropRegion(picture, cropRows, region, error) ||
      !writePng(argv[4], keytoy::icon::scaleRegion(picture, region, sizePixels), error)) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
