#include "platform/picture_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: full height, bars left and right
      {800, 600, {0, 0, 800, 600}},        // exactly 4:3
      {640, 400, {53, 0, 533, 400}},
      {1280, 1024, {0, 32, 1280, 960}},  // tall: full width, bars above and below
      {100, 50, {16, 0, 67, 50}},        // smaller than the picture
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}},
      {800, 0, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(fitPicture(c.outputWidth, c.outputHeight), c.expected)
        << c.outputWidth << "x" << c.outputHeight;
  }
  for (int width = 40; width <= 3800; width += 37) {
    for (int height = 30; height <= 2400; height += 41) {
      PictureFit fit = fitPicture(width, height);
      ASSERT_LE(fit.xPixels * 2 + fit.widthPixels, width);
      ASSERT_LE(fit.yPixels * 2 + fit.heightPixels, height);
      // 4:3 to the nearest pixel on the shorter side.
      ASSERT_LE(std::abs(fit.widthPixels * 3 - fit.heightPixels * 4), 2) << width << "x" << height;
    }
  }
}

// Every picture pixel gets screen pixels of its own, in order, and no two picture
// pixels differ in size by more than one screen pixel; a picture pixel's centre shows it.
TEST(PictureFit, NearestSamplingShowsEveryPixelAtAnEvenSize) {
  for (int picture : {kScreenWidth, kScreenHeight}) {
    for (int output : {picture, 333, 400, 533, 960, 1080, 1440, 4320}) {
      const std::vector<int> samples = nearestSamples(output, picture);
      ASSERT_EQ(samples.size(), static_cast<size_t>(output));
      std::vector<int> sizes(static_cast<size_t>(picture), 0);
      for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_GE(samples[i], 0);
        ASSERT_LT(samples[i], picture);
        if (i > 0) {
          ASSERT_LE(samples[i] - samples[i - 1], 1);
        }
        ++sizes[static_cast<size_t>(samples[i])];
      }
      auto [smallest, largest] = std::minmax_element(sizes.begin(), sizes.end());
      EXPECT_GE(*smallest, output / picture) << output;
      EXPECT_LE(*largest - *smallest, 1) << output;
      for (int p = 0; p < picture; ++p) {
        const int centre = static_cast<int>((int64_t{2} * p + 1) * output / (int64_t{2} * picture));
        EXPECT_EQ(samples[static_cast<size_t>(centre)], p) << output << " " << p;
      }
    }
  }
}

}  // namespace
}  // namespace keytoy
