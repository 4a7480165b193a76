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

namespace {

// Where the picture lies on the output: as large as fits at 4:3, centred.
OutputArea pictureArea(const OutputArea& output) {
  OutputArea area = output;
  if (output.widthPixels * 3 <= output.heightPixels * 4) {
    area.heightPixels = output.widthPixels * 3 / 4;
  } else {
    area.widthPixels = output.heightPixels * 4 / 3;
  }
  area.x += (output.widthPixels - area.widthPixels) / 2;
  area.y += (output.heightPixels - area.heightPixels) / 2;
  return area;
}

}  // namespace

uint32_t pictureSample(const RgbImage& screen, const OutputArea& output, int x, int y) {
  OutputArea area = pictureArea(output);
  int screenX = area.x + (2 * x + 1) * area.widthPixels / (2 * 320);
  int screenY = area.y + (2 * y + 1) * area.heightPixels / (2 * 200);
  return screen.at(screenX, screenY);
}

::testing::AssertionResult showsPicture(const RgbImage& screen, const OutputArea& output,
                                        const RgbImage& picture) {
  if (screen.width < output.x + output.widthPixels ||
      screen.height < output.y + output.heightPixels)
    return ::testing::AssertionFailure()
           << "the screen is " << screen.width << "x" << screen.height;
  int wrong = 0;
  char first[96] = "";
  auto differ = [&](const char* where, int x, int y, uint32_t got, uint32_t want) {
    if (got == want) return;
    if (wrong++ == 0)
      std::snprintf(first, sizeof first, "%s (%d, %d) is %06X, not %06X", where, x, y, got, want);
  };
  const OutputArea area = pictureArea(output);
  const uint32_t background = picture.at(0, 0);
  for (int y = output.y; y < output.y + output.heightPixels; ++y) {
    for (int x = output.x; x < output.x + output.widthPixels; ++x) {
      bool inPicture = x >= area.x && x < area.x + area.widthPixels && y >= area.y &&
                       y < area.y + area.heightPixels;
      if (!inPicture) differ("bar", x, y, screen.at(x, y), background);
    }
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      differ("picture", x, y, pictureSample(screen, output, x, y), picture.at(x, y));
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
