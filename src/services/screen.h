// The graphics screen: 320x200 pixels of ColorIndex 0..3, the colour model that shows
// them, and the lines, boxes and points the scenes draw with. Every write is clipped.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace keytoy {

using ColorIndex = uint8_t;

struct Point16 {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const Point16&) const = default;
};

// A point as a drawing call takes it: absolute, or an offset from LastPoint at the
// moment the point is taken.
struct PointArg {
  bool relative = false;
  int32_t x = 0;
  int32_t y = 0;
};
// Integers are used unchanged; single-precision values round to the nearest integer,
// halves to even.
PointArg at(int x, int y);
PointArg at(float x, float y);
PointArg step(int dx, int dy);

enum class ScreenMode : uint8_t { Text, Graphics };

// The colour argument of the default drawing colour, 3.
constexpr int kDefaultColor = -1;

// The screen is the picture the host shows (its pixels, and the colours they showed when
// it was last shown) and the state that draws it.
struct Screen : Picture {
  ScreenMode mode = ScreenMode::Text;
  uint8_t backgroundColor = 0;  // standard colour 0..15, also the border
  uint8_t paletteSet = 1;       // 0 or 1
  bool intensified = true;
  Point16 lastPoint{160, 100};
  // The text position for the break end and error messages, in 8x8 character cells.
  int textRow = 0;
  int textColumn = 0;
  bool usedGraphics = false;  // the graphics mode was entered during the run
  bool changed = true;        // the picture or its colours changed since last shown
};

// Modes and colours.
void setScreenMode();
void clearScreen();
void setColors(int background, int palette);
// The standard colour (0..15) that ColorIndex c (0..3) shows now.
uint8_t shownColor(ColorIndex c);

// Drawing. Each needs the graphics mode and sets LastPoint as it goes.
void drawLine(PointArg from, PointArg to, int color);
void drawLineTo(PointArg to, int color);  // from LastPoint
void drawBox(PointArg corner1, PointArg corner2, int color);
void fillBox(PointArg corner1, PointArg corner2, int color);
void plotPoint(PointArg point, int color);

// Building blocks shared with the circle and fill service. They do not poll events.
Point16 takePoint(PointArg point);  // resolves an offset and sets LastPoint
void setLastPoint(Point16 point);
ColorIndex drawingColor(int color);  // low 8 bits; 4..255 draw as 3, -1 is 3
// Raises "Illegal function call" in text mode, naming the operation in the message.
void requireGraphicsMode(const char* operation = "graphics");
void setPixelClipped(int x, int y, ColorIndex c);
ColorIndex pixelAt(int x, int y);  // x, y on the screen
// The line rule after clipping, from P to Q, both on the screen.
void drawLinePixels(Point16 p, Point16 q, ColorIndex c);
// Clips P-Q to the screen; false when nothing of it is on the screen.
bool clipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
// A line whose ends may lie anywhere, also beyond the 16-bit range of a point (a
// circle's radius line can end there); what is on the screen of it is drawn.
struct LineEnds {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
void drawClippedLine(LineEnds ends, ColorIndex c);

// Text at the text position, in 8x8 cells (40 columns, 25 rows), for the break end and
// run-time error messages. Glyph pixels take ColorIndex 3, the cell's other pixels 0.
void writeText(const char* text);
void newLine();

// Hands the picture to the host if it changed since it was last shown. The host sees
// the screen's own pixels, which stay as they are until the program runs on.
void showPictureIfChanged();
// The picture as it would be shown now, its colours brought up to date, without
// counting it as shown.
const Picture& currentPicture();

}  // namespace keytoy
