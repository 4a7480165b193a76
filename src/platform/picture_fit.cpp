#include "platform/picture_fit.h"

#include <algorithm>
#include <cstdint>

#include "platform/host.h"

namespace keytoy {

namespace {

// The shown picture is 4 units wide for 3 high.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

}  // namespace

PictureFit fitPicture(int outputWidthPixels, int outputHeightPixels) {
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
  return fit;
}

std::vector<int> nearestSamples(int outputPixels, int picturePixels) {
  std::vector<int> samples(static_cast<size_t>(std::max(outputPixels, 0)));
  // Output pixel i shows the picture pixel under its centre, (i + 1/2) * picture /
  // output, in whole numbers.
  for (int i = 0; i < outputPixels; ++i) {
    samples[static_cast<size_t>(i)] =
        static_cast<int>((int64_t{2} * i + 1) * picturePixels / (int64_t{2} * outputPixels));
  }
  return samples;
}

}  // namespace keytoy
