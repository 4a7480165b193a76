#include "services/screen.h"

#include <cmath>

#include "services/keyboard.h"

namespace keytoy {

// STUB: replaced by the screen work.
namespace {
Screen gScreen;
}
Screen& screen() { return gScreen; }
void resetScreen() { gScreen = Screen{}; }
PointArg at(int x, int y) { return PointArg{false, x, y}; }
PointArg at(float x, float y) {
  return PointArg{false, static_cast<int32_t>(std::nearbyint(x)),
                  static_cast<int32_t>(std::nearbyint(y))};
}
PointArg step(int dx, int dy) { return PointArg{true, dx, dy}; }
void setScreenMode() {}
void clearScreen() {}
void setColors(int, int) {}
uint8_t shownColor(ColorIndex) { return 0; }
void drawLine(PointArg, PointArg, int) {}
void drawLineTo(PointArg, int) {}
void drawBox(PointArg, PointArg, int) {}
void fillBox(PointArg, PointArg, int) {}
void plotPoint(PointArg, int) {}
Point16 takePoint(PointArg) { return {}; }
ColorIndex drawingColor(int) { return 3; }
void requireGraphicsMode() {}
void setPixelClipped(int, int, ColorIndex) {}
ColorIndex pixelAt(int, int) { return 0; }
void drawLinePixels(Point16, Point16, ColorIndex) {}
bool clipLine(int32_t&, int32_t&, int32_t&, int32_t&) { return false; }
void drawClippedLine(Point16, Point16, ColorIndex) {}
void writeText(const char*) {}
void newLine() {}
void showPictureIfChanged() {}
Picture currentPicture() { return {}; }

}  // namespace keytoy
