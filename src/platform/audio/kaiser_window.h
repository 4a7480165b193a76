// The Kaiser window, which shapes the renderer's band-limited steps and the benchmark's
// spectrum analysis alike.
#pragma once

namespace keytoy {

// The window's value at r, from -1 at one end to 1 at the other; 0 outside.
double kaiserWindow(double r, double beta);

}  // namespace keytoy
