#include "icon_image.h"

#include <algorithm>
#include <array>

namespace keytoy::icon {

namespace {

// The picture fills a 4:3 screen whatever its own proportions, so a pixel is
// (3 * width) / (4 * height) times as tall as it is wide: 6/5 for 320x200.
int squareWidthPixels(const RgbImage& picture, int rows) {
  int64_t numerator = int64_t{3} * picture.width * rows;
  int64_t denominator = int64_t{4} * picture.height;
  return static_cast<int>((numerator + denominator / 2) / denominator);
}

// How much of picture pixel p's span [p * scale, (p + 1) * scale) overlaps the icon
// pixel's span [from, to), all in units of 1/scale of a picture pixel.
int64_t overlap(int64_t p, int64_t scale, int64_t from, int64_t to) {
  return std::max<int64_t>(0, std::min((p + 1) * scale, to) - std::max(p * scale, from));
}

}  // namespace

bool squareCropRegion(const RgbImage& picture, int cropRows, CropRegion& region,
                      std::string& error) {
  int columns = squareWidthPixels(picture, cropRows);
  if (cropRows <= 0 || cropRows > picture.height || columns > picture.width) {
    error = "a square of " + std::to_string(cropRows) + " rows does not fit in the " +
            std::to_string(picture.width) + "x" + std::to_string(picture.height) + " picture";
    return false;
  }
  region.widthPixels = columns;
  region.heightPixels = cropRows;
  region.leftPixel = (picture.width - columns) / 2;
  region.topPixel = (picture.height - cropRows) / 2;
  return true;
}

RgbImage scaleRegion(const RgbImage& picture, const CropRegion& region, int sizePixels) {
  // Measured in 1/sizePixels of a picture pixel, icon pixel i spans
  // [i * region width, (i + 1) * region width) of the region, and every overlap is exact.
  const int64_t size = sizePixels;
  const int64_t spanX = region.widthPixels;
  const int64_t spanY = region.heightPixels;
  const int64_t area = spanX * spanY;
  RgbImage icon;
  icon.width = sizePixels;
  icon.height = sizePixels;
  icon.pixels.resize(static_cast<size_t>(size * size));
  for (int64_t iy = 0; iy < size; ++iy) {
    for (int64_t ix = 0; ix < size; ++ix) {
      std::array<int64_t, 3> sums{};
      for (int64_t py = iy * spanY / size; py * size < (iy + 1) * spanY; ++py) {
        int64_t weightY = overlap(py, size, iy * spanY, (iy + 1) * spanY);
        for (int64_t px = ix * spanX / size; px * size < (ix + 1) * spanX; ++px) {
          int64_t weight = weightY * overlap(px, size, ix * spanX, (ix + 1) * spanX);
          uint32_t color = picture.at(static_cast<int>(region.leftPixel + px),
                                      static_cast<int>(region.topPixel + py));
          sums[0] += weight * ((color >> 16) & 0xff);
          sums[1] += weight * ((color >> 8) & 0xff);
          sums[2] += weight * (color & 0xff);
        }
      }
      uint32_t color = 0;
      for (int64_t sum : sums)
        color = (color << 8) | static_cast<uint32_t>((sum + area / 2) / area);
      icon.pixels[static_cast<size_t>(iy * size + ix)] = color;
    }
  }
  return icon;
}

}  // namespace keytoy::icon
