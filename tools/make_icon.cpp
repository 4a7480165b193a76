// make_icon SNAP.png CROP_ROWS SIZE OUT.png
// make_icon SNAP.png CROP_ROWS SIZE OUT.cpp
// make_icon SNAP.png CROP_ROWS svg OUT.svg
//
// Build step that turns a headless snap of the toy's picture into a desktop icon: the
// centred region CROP_ROWS rows tall that looks square on the toy's 4:3 screen, scaled
// by area averaging to SIZE x SIZE, or drawn as a scalable picture of its pixels. The
// picture's background colour (its top left pixel) becomes transparent, so the icon
// sits on whatever the menu or the dock shows behind it. A .cpp output holds the same
// pixels as the PNG of that size, for the desktop toy's window icon.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

bool writeText(const char* path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = std::string("cannot write ") + path;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: make_icon SNAP.png CROP_ROWS SIZE|svg OUT\n", stderr);
    return 2;
  }
  const bool svg = std::strcmp(argv[3], "svg") == 0;
  const std::string out = argv[4];
  const bool source = out.size() > 4 && out.compare(out.size() - 4, 4, ".cpp") == 0;
  int cropRows = parseCount(argv[2]);
  int sizePixels = svg ? 1 : parseCount(argv[3]);
  if (cropRows == 0 || sizePixels == 0) {
    std::fputs("make_icon: CROP_ROWS and SIZE are whole numbers from 1 to 4096\n", stderr);
    return 2;
  }
  std::string error;
  keytoy::RgbImage picture;
  keytoy::icon::CropRegion region;
  bool done = keytoy::readRgbPng(argv[1], picture, error) &&
              keytoy::icon::squareCropRegion(picture, cropRows, region, error);
  if (done) {
    const uint32_t background = picture.at(0, 0);
    if (svg) {
      done = writeText(argv[4], keytoy::icon::regionSvg(picture, region, background), error);
    } else {
      keytoy::RgbImage icon = keytoy::icon::scaleRegion(picture, region, sizePixels, background);
      done = source ? writeText(argv[4], keytoy::icon::windowIconSource(icon), error)
                    : keytoy::writeRgbPng(argv[4], icon, error);
    }
  }
  if (!done) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
