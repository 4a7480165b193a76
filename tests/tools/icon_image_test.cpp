#include "icon_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace keytoy::icon {
namespace {

constexpr uint32_t kWhite = 0xffffff;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xff0000;

RgbImage pictureOf(const std::function<uint32_t(int, int)>& colorAt) {
  RgbImage picture{320, 200, {}, {}};
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(colorAt(x, y));
  return picture;
}

RgbImage iconOf(const RgbImage& picture, int cropRows, int sizePixels) {
  CropRegion region;
  std::string error;
  EXPECT_TRUE(squareCropRegion(picture, cropRows, region, error)) << error;
  return scaleRegion(picture, region, sizePixels);
}

struct IconCase {
  int cropRows;
  int sizePixels;
  int leftPixel;  // where the square region starts, centred at x = 160
  int widthPixels;
};

void PrintTo(const IconCase& c, std::ostream* out) {
  *out << c.cropRows << " rows to " << c.sizePixels << " pixels";
}

class IconCrop : public testing::TestWithParam<IconCase> {};

// A 320x200 picture shown at 4:3 has pixels 6/5 as tall as wide: a square 200 rows tall is
// 240 columns wide. The region must be exactly that, centred: one pixel of the red frame
// around it would tint the icon's edge.
TEST_P(IconCrop, TakesTheCentredSquareAndNothingElse) {
  const IconCase& c = GetParam();
  int top = (200 - c.cropRows) / 2;
  RgbImage picture = pictureOf([&](int x, int y) {
    bool inside =
        x >= c.leftPixel && x < c.leftPixel + c.widthPixels && y >= top && y < top + c.cropRows;
    return inside ? kWhite : kRed;
  });
  RgbImage icon = iconOf(picture, c.cropRows, c.sizePixels);
  ASSERT_EQ(icon.width, c.sizePixels);
  ASSERT_EQ(icon.height, c.sizePixels);
  for (uint32_t color : icon.pixels) ASSERT_EQ(color, kWhite);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconCrop,
                         testing::Values(IconCase{200, 64, 40, 240}, IconCase{200, 256, 40, 240},
                                         IconCase{120, 128, 88, 144}, IconCase{140, 256, 76, 168}),
                         [](const testing::TestParamInfo<IconCase>& param) {
                           return "rows" + std::to_string(param.param.cropRows) + "_size" +
                                  std::to_string(param.param.sizePixels);
                         });

// The picture's centre lines stay the icon's centre lines, whether it shrinks or grows.
TEST(IconImage, KeepsTheCentreWhereItIs) {
  RgbImage picture =
      pictureOf([](int x, int y) { return (x < 160) != (y < 100) ? kWhite : kBlack; });
  for (int size : {64, 256}) {
    RgbImage icon = iconOf(picture, 140, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ASSERT_EQ(icon.at(x, y), (x < size / 2) != (y < size / 2) ? kWhite : kBlack)
            << size << " at " << x << "," << y;
  }
}

// Halving 240 columns averages each pair of columns; picking one of them instead would
// make one-pixel lines vanish or turn solid.
TEST(IconImage, AveragesThePixelsItCovers) {
  RgbImage stripes = pictureOf([](int x, int) { return x % 2 ? kWhite : kBlack; });
  for (uint32_t color : iconOf(stripes, 200, 120).pixels) ASSERT_EQ(color, 0x808080u);
}

// With the background see-through, half-covered icon pixels are half opaque in the
// covering colour, not a mix of it with the background.
TEST(IconImage, TheBackgroundBecomesTransparentWithoutDarkeningTheEdges) {
  RgbImage stripes = pictureOf([](int x, int) { return x % 2 ? kRed : kBlack; });
  CropRegion region;
  std::string error;
  ASSERT_TRUE(squareCropRegion(stripes, 200, region, error));
  RgbImage icon = scaleRegion(stripes, region, 120, kBlack);
  ASSERT_EQ(icon.alpha.size(), icon.pixels.size());
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    ASSERT_EQ(icon.pixels[i], kRed);
    ASSERT_EQ(icon.alpha[i], 128);
  }
  RgbImage empty = scaleRegion(pictureOf([](int, int) { return kBlack; }), region, 16, kBlack);
  for (uint8_t a : empty.alpha) ASSERT_EQ(a, 0);
}

// The scalable icon's rectangles cover exactly the pixels that are not background, each
// once, in their own colours.
TEST(IconImage, RectanglesCoverExactlyTheDrawnPixels) {
  RgbImage picture = pictureOf([](int x, int y) {
    if (x >= 150 && x < 170 && y >= 90 && y < 110) return kRed;  // a block, merged down
    if ((x + y) % 7 == 0 && x > 100 && x < 220) return kWhite;   // a diagonal of dots
    return kBlack;
  });
  CropRegion region;
  std::string error;
  ASSERT_TRUE(squareCropRegion(picture, 120, region, error));
  std::vector<int> covered(static_cast<size_t>(region.widthPixels * region.heightPixels), 0);
  const std::vector<ColorRect> rects = regionRects(picture, region, kBlack);
  for (const ColorRect& r : rects) {
    for (int y = r.topRow; y < r.topRow + r.rows; ++y) {
      for (int x = r.leftPixel; x < r.leftPixel + r.widthPixels; ++x) {
        ++covered[static_cast<size_t>(y * region.widthPixels + x)];
        ASSERT_EQ(picture.at(region.leftPixel + x, region.topPixel + y), r.color);
      }
    }
  }
  for (int y = 0; y < region.heightPixels; ++y) {
    for (int x = 0; x < region.widthPixels; ++x) {
      bool drawn = picture.at(region.leftPixel + x, region.topPixel + y) != kBlack;
      ASSERT_EQ(covered[static_cast<size_t>(y * region.widthPixels + x)], drawn ? 1 : 0)
          << x << "," << y;
    }
  }
  size_t redRects = 0;
  for (const ColorRect& r : rects) redRects += r.color == kRed;
  EXPECT_EQ(redRects, 1u) << "the block's equal runs merge into one rectangle";
  std::string svg = regionSvg(picture, region, kBlack);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos);
}

TEST(IconImage, RefusesARegionLargerThanThePicture) {
  RgbImage picture = pictureOf([](int, int) { return kBlack; });
  CropRegion region;
  std::string error;
  EXPECT_FALSE(squareCropRegion(picture, 201, region, error));
  EXPECT_FALSE(squareCropRegion(picture, 0, region, error));
  EXPECT_NE(error.find("does not fit"), std::string::npos);
}

}  // namespace
}  // namespace keytoy::icon
