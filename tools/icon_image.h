// Turns a snap of the toy's picture into a square desktop icon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/png_file.h"

namespace keytoy::icon {

// The region of the picture that looks square once the picture is shown at 4:3, as the
// toy shows it: cropRows rows tall, centred on the picture's centre.
struct CropRegion {
  int leftPixel = 0;
  int topPixel = 0;
  int widthPixels = 0;
  int heightPixels = 0;
};

// False, with the reason, when the region does not fit inside the picture.
bool squareCropRegion(const RgbImage& picture, int cropRows, CropRegion& region,
                      std::string& error);

// Scales the region to sizePixels x sizePixels. Each icon pixel is the area-weighted mean
// of the picture pixels it covers, so thin lines stay visible when the icon is smaller
// than the region and edges stay where they were when it is larger. Pixels of the
// transparent colour, where one is given, become see-through: an icon pixel's opacity
// is the share of it they leave covered, and its colour the mean of what covers it, so
// the edges fade out instead of darkening towards the background.
RgbImage scaleRegion(const RgbImage& picture, const CropRegion& region, int sizePixels,
                     std::optional<uint32_t> transparent = std::nullopt);

// The region as rectangles of one colour each, in its own pixels and rows, leaving out
// the transparent colour. Runs of a row merge into one rectangle, and so do equal runs
// of following rows.
struct ColorRect {
  int leftPixel = 0;
  int topRow = 0;
  int widthPixels = 0;
  int rows = 0;
  uint32_t color = 0;
};
std::vector<ColorRect> regionRects(const RgbImage& picture, const CropRegion& region,
                                   uint32_t transparent);
// A scalable icon of those rectangles, drawn with sharp edges as the toy shows its pixels.
std::string regionSvg(const RgbImage& picture, const CropRegion& region, uint32_t transparent);

// A C++ source that defines the icon's pixels for the desktop's window icon, as
// platform/sdl/window_icon_pixels.h declares them: the same picture the icon file of
// that size holds, so the window and its menu entry show one icon.
std::string windowIconSource(const RgbImage& icon);

}  // namespace keytoy::icon
