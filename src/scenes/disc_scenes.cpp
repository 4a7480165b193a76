// Scenes built from filled circles: concentric discs that grow and change colour, and
// four balls dropped one after another.
#include "scenes/scenes.h"
#include "services/circle_fill.h"
#include "services/pacing.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {

// The fill stops only at the disc's own colour, so it paints over every smaller disc
// of another colour inside the new outline.
void drawDisc(int16_t x, int16_t y, float radius, int color) {
  drawCircle(x, y, radius, color);
  paintArea(x, y, color, color);
}

void click() {
  playTone(400, 1);
  playTone(600, 1);
}

}  // namespace

void GrowingDiscsScene() {
  struct DiscStep {
    float radius;
    int color;
  };
  constexpr DiscStep kSteps[] = {{30, 2}, {65, 1}, {100, 3}, {30, 1}, {65, 2}, {30, 1}};
  constexpr int kStepCount = 6;
  constexpr int kPaletteChangeStep = 2;

  clearScreen();
  setScreenMode();
  setColors(1, 0);
  for (int i = 0; i < kStepCount; ++i) {
    if (i == kPaletteChangeStep) setColors(1, 1);
    drawDisc(160, 100, kSteps[i].radius, kSteps[i].color);
    click();
    pauseFor(0.3f);
    if (i < kStepCount - 1) waitForKey();
  }
}

void FourBallsScene() {
  struct Centre {
    int16_t x, y;
  };
  constexpr Centre kCentres[] = {{120, 75}, {200, 75}, {200, 140}, {120, 140}};

  clearScreen();
  setScreenMode();
  setColors(2, 1);
  for (const Centre& c : kCentres) {
    drawDisc(c.x, c.y, 20, 2);
    click();
    pauseFor(0.3f);
  }
  waitForKey();

  setColors(15, 1);
  beepRun(2160, 5);
  pauseFor(0.3f);
  setColors(2, 1);
  beepRun(2160, 5);
  pauseFor(0.3f);
  setColors(15, 1);
  beepRun(2160, 5);
  pauseFor(0.3f);
  setColors(2, 1);
  // No pause after the last beep run: a key pressed during it stays buffered and
  // starts the next scene.
  beepRun(2160, 5);
}

}  // namespace keytoy
