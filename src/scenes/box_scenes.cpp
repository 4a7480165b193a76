// Scenes built from solid boxes: a square that changes colour and flashes the
// background, and a box that slides down the diagonal and back.
#include "scenes/scenes.h"
#include "services/pacing.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

void BoxesScene() {
  clearScreen();
  setScreenMode();
  setColors(4, 1);
  fillBox(at(120, 60), step(80, 80), 1);
  playTone(600, 2);
  playTone(400, 2);
  pauseFor(0.5f);
  waitForKey();
  flushKeyboard();

  // The palette change alone turns the square green; only the fill makes it red.
  setColors(0, 0);
  fillBox(at(120, 60), step(80, 80), 2);
  playTone(600, 2);
  playTone(400, 2);
  pauseFor(0.5f);
  waitForKey();
  flushKeyboard();

  for (int flash = 3; flash >= 1; --flash) {
    setColors(15, 0);
    beepRun(2160, 5);
    pauseFor(0.2f);
    setColors(0, 0);
    beepRun(2500, 5);
    pauseFor(0.2f);
  }
}

void SlidingBoxScene() {
  struct SlideStep {
    int x, y;
    int frequencyHz;
  };
  // Down the diagonal and back; the fourth box runs off the bottom-right corner.
  constexpr SlideStep kSteps[] = {
      {0, 0, 1500},    {80, 50, 1200}, {160, 100, 900}, {240, 150, 600},
      {160, 100, 900}, {80, 50, 1200}, {0, 0, 1500},
  };
  constexpr int kStepCount = 7;

  clearScreen();
  setScreenMode();
  setColors(1, 0);
  for (int i = 0; i < kStepCount; ++i) {
    if (i > 0) clearScreen();
    fillBox(at(kSteps[i].x, kSteps[i].y), step(80, 50), 2);
    playTone(kSteps[i].frequencyHz, 6);
    pauseFor(0.3f);
    if (i < kStepCount - 1) waitForKey();
  }
}

}  // namespace keytoy
