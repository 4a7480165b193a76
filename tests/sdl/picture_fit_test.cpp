#include "platform/sdl/picture_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host.h"

namespace keytoy {
namespace {

struct FitCase {
  int outputWidth;
  int outputHeight;
  PictureFit expected;
};

TEST(PictureFit, FillsTheLargestCentredFourByThreeRectangle) {
  const FitCase cases[] = {
      {1920, 1080, {6, 240, 0, 1440, 1080}},  // wide: full height, bars left and right
      {800, 600, {3, 0, 0, 800, 600}},        // exactly 4:3
      {640, 400, {2, 53, 0, 533, 400}},       // twice the picture: columns shrink by a sixth
      {1280, 1024, {5, 0, 32, 1280, 960}},    // tall: full width, bars above and below
      {320, 240, {2, 0, 0, 320, 240}},        // 1.2 rows per row: rows doubled, then shrunk
      {100, 50, {1, 16, 0, 67, 50}},          // smaller than the picture
      {1, 1, {1, 0, 0, 1, 1}},
      {7680, 4320, {12, 960, 0, 5760, 4320}},  // the first enlargement stops at its cap
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(fitPicture(c.outputWidth, c.outputHeight), c.expected)
        << c.outputWidth << "x" << c.outputHeight;
  }
}

TEST(PictureFit, TheSmoothPassOnlyShrinksBelowTheCap) {
  for (int width = 40; width <= 3800; width += 37) {
    for (int height = 30; height <= 2400; height += 41) {
      PictureFit fit = fitPicture(width, height);
      ASSERT_LE(fit.xPixels * 2 + fit.widthPixels, width);
      ASSERT_LE(fit.yPixels * 2 + fit.heightPixels, height);
      // 4:3 to the nearest pixel on the shorter side.
      ASSERT_LE(std::abs(fit.widthPixels * 3 - fit.heightPixels * 4), 2) << width << "x" << height;
      ASSERT_GE(kScreenWidth * fit.prescaleFactor, fit.widthPixels);
      ASSERT_GE(kScreenHeight * fit.prescaleFactor, fit.heightPixels);
      // And it is the smallest such factor: one less would need enlarging.
      if (fit.prescaleFactor > 1) {
        ASSERT_TRUE(kScreenWidth * (fit.prescaleFactor - 1) < fit.widthPixels ||
                    kScreenHeight * (fit.prescaleFactor - 1) < fit.heightPixels);
      }
    }
  }
}

TEST(PictureFit, AnEmptyOutputShowsNothing) {
  EXPECT_EQ(fitPicture(0, 0).widthPixels, 0);
  EXPECT_EQ(fitPicture(800, 0).heightPixels, 0);
  EXPECT_EQ(fitPicture(800, 600, 2).prescaleFactor, 2);  // a renderer with small textures
}

}  // namespace
}  // namespace keytoy
