#include "icon_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace keytoy::icon {
namespace {

constexpr uint32_t kWhite = 0xffffff;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xff0000;

RgbImage pictureOf(const std::function<uint32_t(int, int)>& colorAt) {
  RgbImage picture{320, 200, {}};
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
