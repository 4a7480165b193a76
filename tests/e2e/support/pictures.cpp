#include "e2e/support/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace keytoy {

::testing::AssertionResult isBoxOn(const RgbImage& image, int x1, int y1, int x2, int y2,
                                   uint32_t boxRgb, uint32_t backgroundRgb) {
  if (image.width != 320 || image.height != 200)
    return ::testing::AssertionFailure() << "no 320x200 picture";
  int wrong = 0;
  char first[96] = "";
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      uint32_t want = inside ? boxRgb : backgroundRgb;
      if (image.at(x, y) != want) {
        if (wrong++ == 0)
          std::snprintf(first, sizeof first, "(%d, %d) is %06X, not %06X", x, y, image.at(x, y),
                        want);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

::testing::AssertionResult matchesGolden(const RgbImage& image, const std::string& goldenName) {
  std::string goldenPath = std::string(KEYTOY_SOURCE_DIR) + "/tests/golden/" + goldenName + ".png";
  // KEYTOY_UPDATE_GOLDEN=1 writes the snapshot as the new golden image, to be looked at
  // before it is committed.
  if (const char* update = std::getenv("KEYTOY_UPDATE_GOLDEN"); update && *update == '1') {
    std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path());
    writePng(goldenPath, image);
  }
  RgbImage golden;
  if (!readPng(goldenPath, golden))
    return ::testing::AssertionFailure() << "cannot read " << goldenPath;
  if (golden.width != image.width || golden.height != image.height)
    return ::testing::AssertionFailure() << "size differs from " << goldenName;
  RgbImage difference = image;
  int wrong = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    bool same = image.pixels[i] == golden.pixels[i];
    wrong += !same;
    difference.pixels[i] = same ? (image.pixels[i] >> 2 & 0x3F3F3F) : 0xFF00FF;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  std::filesystem::create_directories("golden-failures");
  writePng("golden-failures/" + goldenName + ".png", image);
  writePng("golden-failures/" + goldenName + "-diff.png", difference);
  return ::testing::AssertionFailure() << wrong << " pixels differ from " << goldenName
                                       << "; see golden-failures/" << goldenName << "-diff.png";
}

}  // namespace keytoy
