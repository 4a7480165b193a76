// Where the 320x200 picture goes on a screen of any size. It is shown at 4:3, each
// picture pixel 1.2 times taller than wide as on the monitors it was drawn for, as
// large as fits and centred. To keep every picture pixel the same size on screen, the
// picture is first enlarged by a whole factor with nearest sampling and then brought to
// the final size with a smooth (linear) scale, which then at most shrinks it a little:
// pixel edges blur by less than one screen pixel and no pixel is wider than another.
#pragma once

namespace keytoy {

// No larger first enlargement than this (3840x2400): beyond it the memory costs more
// than the sharpness gains.
constexpr int kMaxPrescaleFactor = 12;

struct PictureFit {
  int prescaleFactor = 1;  // the whole-number enlargement, nearest sampling
  // The picture's rectangle on the output, in output pixels; empty when nothing fits.
  int xPixels = 0;
  int yPixels = 0;
  int widthPixels = 0;
  int heightPixels = 0;

  bool operator==(const PictureFit&) const = default;
};

// The fit on an output of the given size. maxPrescaleFactor caps the enlargement when
// the renderer's textures are small.
PictureFit fitPicture(int outputWidthPixels, int outputHeightPixels,
                      int maxPrescaleFactor = kMaxPrescaleFactor);

}  // namespace keytoy
