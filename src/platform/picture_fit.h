// Where the 320x200 picture goes on a screen of any size, for every back end that shows
// it: the desktop's window and the browser's canvas. It is shown at 4:3, each
// picture pixel 1.2 times taller than wide as on the monitors it was drawn for, as
// large as fits and centred, and sampled nearest: every screen pixel shows exactly one
// picture pixel, so the picture stays sharp at any size, and picture pixels differ in
// size by at most one screen pixel.
#pragma once

#include <vector>

namespace keytoy {

struct PictureFit {
  // The picture's rectangle on the output, in output pixels; empty when nothing fits.
  int xPixels = 0;
  int yPixels = 0;
  int widthPixels = 0;
  int heightPixels = 0;

  bool operator==(const PictureFit&) const = default;
};

// The fit on an output of the given size.
PictureFit fitPicture(int outputWidthPixels, int outputHeightPixels);

// For each output pixel of a span of `outputPixels`, the picture pixel (of
// `picturePixels`) that it shows: nearest sampling, from the span's start.
std::vector<int> nearestSamples(int outputPixels, int picturePixels);

}  // namespace keytoy
