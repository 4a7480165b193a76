#include "icon_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <tuple>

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

RgbImage scaleRegion(const RgbImage& picture, const CropRegion& region, int sizePixels,
                     std::optional<uint32_t> transparent) {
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
  if (transparent) icon.alpha.resize(icon.pixels.size());
  for (int64_t iy = 0; iy < size; ++iy) {
    for (int64_t ix = 0; ix < size; ++ix) {
      std::array<int64_t, 3> sums{};
      int64_t covered = 0;
      for (int64_t py = iy * spanY / size; py * size < (iy + 1) * spanY; ++py) {
        int64_t weightY = overlap(py, size, iy * spanY, (iy + 1) * spanY);
        for (int64_t px = ix * spanX / size; px * size < (ix + 1) * spanX; ++px) {
          int64_t weight = weightY * overlap(px, size, ix * spanX, (ix + 1) * spanX);
          uint32_t color = picture.at(static_cast<int>(region.leftPixel + px),
                                      static_cast<int>(region.topPixel + py));
          if (transparent && color == *transparent) continue;
          covered += weight;
          sums[0] += weight * ((color >> 16) & 0xff);
          sums[1] += weight * ((color >> 8) & 0xff);
          sums[2] += weight * (color & 0xff);
        }
      }
      const auto index = static_cast<size_t>(iy * size + ix);
      uint32_t color = 0;
      if (covered > 0) {
        for (int64_t sum : sums)
          color = (color << 8) | static_cast<uint32_t>((sum + covered / 2) / covered);
      }
      icon.pixels[index] = color;
      if (transparent) icon.alpha[index] = static_cast<uint8_t>((covered * 255 + area / 2) / area);
    }
  }
  return icon;
}

std::vector<ColorRect> regionRects(const RgbImage& picture, const CropRegion& region,
                                   uint32_t transparent) {
  std::vector<ColorRect> rects;
  // Rectangles still growing downwards, by their columns and colour.
  std::map<std::tuple<int, int, uint32_t>, size_t> open;
  for (int row = 0; row < region.heightPixels; ++row) {
    std::map<std::tuple<int, int, uint32_t>, size_t> next;
    int x = 0;
    while (x < region.widthPixels) {
      uint32_t color = picture.at(region.leftPixel + x, region.topPixel + row);
      int end = x + 1;
      while (end < region.widthPixels &&
             picture.at(region.leftPixel + end, region.topPixel + row) == color)
        ++end;
      if (color != transparent) {
        auto key = std::make_tuple(x, end - x, color);
        auto above = open.find(key);
        if (above != open.end()) {
          ++rects[above->second].rows;
          next[key] = above->second;
        } else {
          next[key] = rects.size();
          rects.push_back(ColorRect{x, row, end - x, 1, color});
        }
      }
      x = end;
    }
    open = std::move(next);
  }
  return rects;
}

std::string regionSvg(const RgbImage& picture, const CropRegion& region, uint32_t transparent) {
  // The region is square on the screen, so a row is width / height pixels tall; rows are
  // counted in units of that, as whole numbers over the region's width.
  const int side = region.widthPixels;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    std::to_string(side * region.heightPixels) + " " +
                    std::to_string(side * region.heightPixels) +
                    "\" shape-rendering=\"crispEdges\">\n";
  for (const ColorRect& r : regionRects(picture, region, transparent)) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(r.color & 0xffffff));
    svg += "<rect x=\"" + std::to_string(r.leftPixel * region.heightPixels) + "\" y=\"" +
           std::to_string(r.topRow * side) + "\" width=\"" +
           std::to_string(r.widthPixels * region.heightPixels) + "\" height=\"" +
           std::to_string(r.rows * side) + "\" fill=\"" + fill + "\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string windowIconSource(const RgbImage& icon) {
  std::string source =
      "// Made by make_icon from the toy's first scene, as the packaged icons are.\n"
      "#include \"platform/sdl/window_icon_pixels.h\"\n\n"
      "namespace keytoy {\n\n"
      "const int kWindowIconSizePixels = " +
      std::to_string(icon.width) + ";\nconst uint32_t kWindowIconPixels[] = {";
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    const uint32_t alpha = icon.alpha.empty() ? 0xff : icon.alpha[i];
    char pixel[16];
    std::snprintf(pixel, sizeof pixel, "0x%08x,",
                  static_cast<unsigned>((alpha << 24) | (icon.pixels[i] & 0xffffff)));
    source += (i % 8 == 0 ? "\n    " : " ") + std::string(pixel);
  }
  source += "\n};\n\n}  // namespace keytoy\n";
  return source;
}

}  // namespace keytoy::icon
