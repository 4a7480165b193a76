// The sixteen standard colours, as every back end shows them.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host.h"

namespace keytoy {
namespace {

TEST(StandardColors, FollowTheirColourBitsWithBrownApart) {
  // Colour n is its bits: blue 1, green 2, red 4 and intensity 8. A channel whose bit is
  // set is two thirds on, and the intensity adds a third to every channel.
  constexpr uint32_t kTwoThirds = 0xAA, kThird = 0x55;
  constexpr int kBrown = 6;
  for (uint32_t n = 0; n < 16; ++n) {
    auto channel = [n](uint32_t bit) {
      return ((n & bit) != 0 ? kTwoThirds : 0) + ((n & 8) != 0 ? kThird : 0);
    };
    // Brown is the one colour its bits do not make: red with half its green, where the
    // bits alone would make a dark yellow.
    const uint32_t green = n == kBrown ? kTwoThirds / 2 : channel(2);
    EXPECT_EQ(kStandardColorsRgb[n], channel(4) << 16 | green << 8 | channel(1)) << "colour " << n;
  }
}

}  // namespace
}  // namespace keytoy
