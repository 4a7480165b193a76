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

// Compares a snapshot with a reviewed golden image in tests/golden; on a difference it
// writes the snapshot and a difference picture beside the test's output for review.
::testing::AssertionResult matchesGolden(const RgbImage& image, const std::string& goldenName);

}  // namespace keytoy
