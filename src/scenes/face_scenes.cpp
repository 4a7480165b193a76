// The two face scenes and the face they share: head and smile as outlines, eyes and
// nose filled.
#include <cmath>

#include "scenes/scenes.h"
#include "services/circle_fill.h"
#include "services/pacing.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {
// Frequencies are counted in single precision and handed over rounded, halves to even.
int roundedHz(float f) {
  return static_cast<int>(std::nearbyint(f));
}
}  // namespace

void drawFace(int color) {
  clearScreen();
  const double pi = 4.0 * std::atan(1.0);
  setScreenMode();
  setColors(7, 0);
  drawCircle(160, 100, 100, color);
  // The lower arc, 198 to 342 degrees; the products are taken in double precision and
  // then rounded to single.
  drawCircle(160, 100, 60, color, Arc{static_cast<float>(pi * 1.1), static_cast<float>(pi * 1.9)});
  drawCircle(200, 75, 10, color);
  drawCircle(120, 75, 10, color);
  paintArea(200, 75, color, color);
  paintArea(120, 75, color, color);
  drawCircle(160, 100, 10, color, Arc{}, 2.0f);
  paintArea(160, 100, color, color);
}

void RedFaceScene() {
  drawFace(2);
  for (float f = 600; f <= 800; f += 40) playTone(roundedHz(f), 0.5f);
  pauseFor(0.5f);
}

void BlinkingFaceScene() {
  drawFace(1);
  for (float blink = 3; blink >= 1; blink -= 1) {
    // The mode is already set, so this changes nothing; the background alone turns
    // black behind the green face.
    setScreenMode();
    setColors(0, 0);
    playTone(1000, 4.5f);
    pauseFor(0.2f);
    drawFace(1);
    playTone(800, 4.5f);
    pauseFor(0.2f);
  }
}

}  // namespace keytoy
