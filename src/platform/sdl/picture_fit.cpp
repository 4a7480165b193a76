#include "platform/sdl/picture_fit.h"

#include <algorithm>

#include "platform/host.h"

namespace keytoy {

namespace {

// The shown picture is 4 units wide for 3 high.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

int divideRoundingUp(int numerator, int denominator) {
  return (numerator + denominator - 1) / denominator;
}

}  // namespace

PictureFit fitPicture(int outputWidthPixels, int outputHeightPixels, int maxPrescaleFactor) {
  PictureFit fit;
  if (outputWidthPixels <= 0 || outputHeightPixels <= 0) return fit;
  // Full width when the output is at least as tall as 4:3, else full height; the other
  // side is rounded to the nearest pixel.
  if (outputWidthPixels * kAspectHeight <= outputHeightPixels * kAspectWidth) {
    fit.widthPixels = outputWidthPixels;
    fit.heightPixels = (outputWidthPixels * kAspectHeight * 2 + kAspectWidth) / (kAspectWidth * 2);
  } else {
    fit.heightPixels = outputHeightPixels;
    fit.widthPixels = (outputHeightPixels * kAspectWidth * 2 + kAspectHeight) / (kAspectHeight * 2);
  }
  fit.widthPixels = std::clamp(fit.widthPixels, 1, outputWidthPixels);
  fit.heightPixels = std::clamp(fit.heightPixels, 1, outputHeightPixels);
  fit.xPixels = (outputWidthPixels - fit.widthPixels) / 2;
  fit.yPixels = (outputHeightPixels - fit.heightPixels) / 2;
  // The smallest whole enlargement that covers the rectangle in both directions, so
  // that the smooth pass only shrinks.
  int factor = std::max(divideRoundingUp(fit.widthPixels, kScreenWidth),
                        divideRoundingUp(fit.heightPixels, kScreenHeight));
  fit.prescaleFactor = std::clamp(factor, 1, std::max(1, maxPrescaleFactor));
  return fit;
}

}  // namespace keytoy
