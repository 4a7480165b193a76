// A solid green pentagram on black, with a two-phrase tune in background mode.
#include "scenes/scenes.h"
#include "services/circle_fill.h"
#include "services/music.h"
#include "services/pacing.h"
#include "services/screen.h"

namespace keytoy {

void StarScene() {
  clearScreen();
  setScreenMode();
  setColors(0, 0);
  // One path joining every second tip: top, lower left, right, left, lower right.
  drawLine(at(160, 55), at(125, 135), 1);
  drawLineTo(at(210, 85), 1);
  drawLineTo(at(110, 85), 1);
  drawLineTo(at(195, 135), 1);
  drawLineTo(at(160, 55), 1);
  // The inner pentagon, then the top, left, lower-left, lower-right and right tips.
  paintArea(160, 100, 1, 1);
  paintArea(160, 60, 1, 1);
  paintArea(120, 87, 1, 1);
  paintArea(145, 120, 1, 1);
  paintArea(175, 120, 1, 1);
  paintArea(200, 88, 1, 1);
  // The two pixels near the ends of the lower tips that the outline walls in on all
  // four sides, so no fill reaches them.
  plotPoint(at(127, 133), 1);
  plotPoint(at(194, 134), 1);
  flushKeyboard();
  playMusic("MB O4 L6 MN CCGGAAG. P8 FFEEDDC.");
  pauseFor(6);
}

}  // namespace keytoy
