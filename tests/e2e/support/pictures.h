// Checks of whole pictures from headless snapshots.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/png_reader.h"

namespace keytoy {

// Every pixel of the box (inclusive corners) has one colour and every other pixel the
// background colour.
::testing::AssertionResult isBoxOn(const RgbImage& image, int x1, int y1, int x2, int y2,
                                   uint32_t boxRgb, uint32_t backgroundRgb);

// An output of a display, in the screenshot's coordinates.
struct OutputArea {
  int x = 0, y = 0, widthPixels = 0, heightPixels = 0;
};

// The screen pixel at the centre of picture pixel (x, y)'s rectangle, with the toy's
// picture as large as it fits on the output at 4:3 and centred there.
uint32_t pictureSample(const RgbImage& screen, const OutputArea& output, int x, int y);

// The output shows the picture at 4:3 in its middle, and bars of the picture's
// background colour around it.
::testing::AssertionResult showsPicture(const RgbImage& screen, const OutputArea& output,
                                        const RgbImage& picture);

// Compares a snapshot with a reviewed golden image in tests/golden; on a difference it
// writes the snapshot and a difference picture beside the test's output for review.
::testing::AssertionResult matchesGolden(const RgbImage& image, const std::string& goldenName);

}  // namespace keytoy
