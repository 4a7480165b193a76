// Scenes drawn with straight lines: a random closed zig-zag and a filled triangle.
#include <cmath>

#include "scenes/scenes.h"
#include "services/circle_fill.h"
#include "services/clock_random.h"
#include "services/pacing.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {
// floor(randomUnit() * scale) with the product exact, held as a single with an
// integral value.
float randomCoordinate(int scale) {
  return static_cast<float>(std::floor(static_cast<double>(randomUnit()) * scale));
}
}  // namespace

void ZigzagScene() {
  clearScreen();
  seedRandom(static_cast<double>(readClock()));
  setScreenMode();
  setColors(14, 0);
  float firstX = randomCoordinate(320);
  float firstY = randomCoordinate(200);
  float secondX = randomCoordinate(320);
  float secondY = randomCoordinate(200);
  drawLine(at(firstX, firstY), at(secondX, secondY), 2);
  for (int segment = 20; segment >= 1; --segment) {
    float x = randomCoordinate(320);
    float y = randomCoordinate(200);
    drawLineTo(at(x, y), 2);
  }
  drawLineTo(at(firstX, firstY), 2);
  beepRun(2160, 20);
  pauseFor(0.3f);
}

void TriangleScene() {
  clearScreen();
  setScreenMode();
  setColors(0, 0);
  drawLine(at(100, 140), at(220, 140), 2);
  drawLine(at(100, 140), at(160, 60), 2);
  drawLine(at(160, 60), at(220, 140), 2);
  paintArea(160, 100, 2, 2);
  for (float f = 2000; f >= 800; f -= 200) playTone(static_cast<int>(std::nearbyint(f)), 1);
  pauseFor(0.5f);
}

}  // namespace keytoy
