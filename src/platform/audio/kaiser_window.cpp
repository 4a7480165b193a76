#include "platform/audio/kaiser_window.h"

#include <cmath>

namespace keytoy {

namespace {

// The modified Bessel function of the first kind, order 0, by its power series, which
// converges fast for the window's arguments.
double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

}  // namespace

double kaiserWindow(double r, double beta) {
  if (r < -1.0 || r > 1.0) return 0.0;
  return besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
}

}  // namespace keytoy
