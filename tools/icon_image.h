// Turns a snap of the toy's picture into a square desktop icon.
#pragma once

#include <string>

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
// than the region and edges stay where they were when it is larger.
RgbImage scaleRegion(const RgbImage& picture, const CropRegion& region, int sizePixels);

}  // namespace keytoy::icon
