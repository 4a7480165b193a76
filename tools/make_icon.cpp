// make_icon SNAP.png CROP_ROWS SIZE OUT.png
//
// Build step that turns a headless snap of the toy's picture into a SIZE x SIZE desktop
// icon: the centred region CROP_ROWS rows tall that looks square on the toy's 4:3 screen,
// scaled by area averaging.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "icon_image.h"
#include "platform/headless/png_file.h"

namespace {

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
  keytoy::RgbImage picture;
  keytoy::icon::CropRegion region;
  if (!keytoy::readRgbPng(argv[1], picture, error) ||
      !keytoy::icon::squareCropRegion(picture, cropRows, region, error) ||
      !keytoy::writeRgbPng(argv[4], keytoy::icon::scaleRegion(picture, region, sizePixels),
                           error)) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
