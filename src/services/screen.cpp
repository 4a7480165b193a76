#include "services/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "services/font8x8.h"
#include "services/machine.h"
#include "services/run_control.h"

namespace keytoy {

namespace {

Screen& state() {
  return machine().screen;
}

constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;
constexpr Point16 kCentre{kScreenWidth / 2, kScreenHeight / 2};

// The text grid of the break end and error messages, in 8x8 character cells.
constexpr int kTextColumns = kScreenWidth / kGlyphPixels;
constexpr int kTextRows = kScreenHeight / kGlyphPixels;

constexpr ColorIndex kMaxColorIndex = 3;
// How the starting text mode is shown: a blank screen is black, text light grey.
constexpr uint8_t kTextBackgroundColor = 0;
constexpr uint8_t kTextForegroundColor = 7;
constexpr uint8_t kIntensifiedOffset = 8;
constexpr int kStandardColorCount = 16;
constexpr int kPaletteSetCount = 2;

bool onScreen(int x, int y) {
  return x >= 0 && x <= kLastColumn && y >= 0 && y <= kLastRow;
}

size_t pixelOffset(int x, int y) {
  return static_cast<size_t>(y) * kScreenWidth + x;
}

void clearPixels() {
  state().pixels.fill(0);
  state().changed = true;
}

void homeText() {
  state().textRow = 0;
  state().textColumn = 0;
}

// Outcode bits of Cohen-Sutherland, one per edge a point lies beyond.
constexpr unsigned kBeyondLeft = 1;
constexpr unsigned kBeyondRight = 2;
constexpr unsigned kBeyondTop = 4;
constexpr unsigned kBeyondBottom = 8;

unsigned outcode(int64_t x, int64_t y) {
  unsigned code = 0;
  if (x < 0) code |= kBeyondLeft;
  if (x > kLastColumn) code |= kBeyondRight;
  if (y < 0) code |= kBeyondTop;
  if (y > kLastRow) code |= kBeyondBottom;
  return code;
}

// The minor coordinate of the moving end (m, mMinor) where the segment towards
// (o, oMinor) meets the edge m = edge. The exact crossing is rounded to the nearest
// integer, halves away from the end being moved: pictures depend on these pixels.
int64_t minorAtEdge(int64_t m, int64_t mMinor, int64_t o, int64_t oMinor, int64_t edge) {
  const int64_t major = o - m;
  const int64_t q = (oMinor - mMinor) / major;
  const int64_t r = (oMinor - mMinor) % major;
  const int64_t t = 2 * r * (edge - m) / major;
  const int64_t u = t >= 0 ? (t + 1) / 2 : -((1 - t) / 2);
  return mMinor + q * (edge - m) + u;
}

// Moves the outside end (x, y) onto the first edge, in the order left, right, top,
// bottom, that it lies beyond, along the segment towards (ox, oy).
void moveOntoEdge(int64_t& x, int64_t& y, int64_t ox, int64_t oy) {
  const unsigned code = outcode(x, y);
  if (code & (kBeyondLeft | kBeyondRight)) {
    const int64_t edge = (code & kBeyondLeft) ? 0 : kLastColumn;
    y = minorAtEdge(x, y, ox, oy, edge);
    x = edge;
  } else {
    const int64_t edge = (code & kBeyondTop) ? 0 : kLastRow;
    x = minorAtEdge(y, x, oy, ox, edge);
    y = edge;
  }
}

// One character cell at the text position, written opaque.
void drawGlyphCell(char c) {
  const Glyph* glyph = glyphFor(c);
  const int left = state().textColumn * kGlyphPixels;
  const int top = state().textRow * kGlyphPixels;
  for (int row = 0; row < kGlyphPixels; ++row) {
    const uint8_t bits = glyph ? (*glyph)[static_cast<size_t>(row)] : 0;
    for (int column = 0; column < kGlyphPixels; ++column) {
      const bool set = (bits & (0x80u >> column)) != 0;
      setPixelClipped(left + column, top + row, set ? kMaxColorIndex : 0);
    }
  }
}

// Moves the whole picture up one text row and blanks the row that comes free.
void scrollTextUp() {
  constexpr size_t kRowPixels = static_cast<size_t>(kScreenWidth) * kGlyphPixels;
  auto& pixels = state().pixels;
  std::copy(pixels.begin() + kRowPixels, pixels.end(), pixels.begin());
  std::fill(pixels.end() - kRowPixels, pixels.end(), ColorIndex{0});
  state().changed = true;
}

}  // namespace

// ---- Points and colours -------------------------------------------------------------

PointArg at(int x, int y) {
  return PointArg{false, x, y};
}

// nearbyint rounds in the default mode, to nearest with halves to even.
PointArg at(float x, float y) {
  return PointArg{false, static_cast<int32_t>(std::nearbyint(x)),
                  static_cast<int32_t>(std::nearbyint(y))};
}

PointArg step(int dx, int dy) {
  return PointArg{true, dx, dy};
}

void setLastPoint(Point16 point) {
  state().lastPoint = point;
}

Point16 takePoint(PointArg point) {
  int32_t x = point.x;
  int32_t y = point.y;
  if (point.relative) {
    x += state().lastPoint.x;
    y += state().lastPoint.y;
  }
  // LastPoint is a signed 16-bit pair; wider values keep their low 16 bits.
  state().lastPoint = Point16{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return state().lastPoint;
}

ColorIndex drawingColor(int color) {
  const auto low = static_cast<uint8_t>(color & 0xFF);
  return low > kMaxColorIndex ? kMaxColorIndex : low;
}

void requireGraphicsMode(const char* operation) {
  if (state().mode != ScreenMode::Graphics) raiseError(RunError::IllegalFunctionCall, operation);
}

// ---- Modes and colours --------------------------------------------------------------

void setScreenMode() {
  if (state().mode == ScreenMode::Text) {
    state().mode = ScreenMode::Graphics;
    clearPixels();
    state().backgroundColor = 0;
    state().paletteSet = 1;
    state().intensified = true;
    state().lastPoint = kCentre;
    homeText();
    state().usedGraphics = true;
  }
  pollEvents();
}

void clearScreen() {
  clearPixels();
  homeText();
  if (state().mode == ScreenMode::Graphics) state().lastPoint = kCentre;
  pollEvents();
}

void setColors(int background, int palette) {
  if (background < 0 || background > 255 || palette < 0 || palette > 255) {
    raiseError(RunError::IllegalFunctionCall, "setColors");
  }
  state().backgroundColor = static_cast<uint8_t>(background % kStandardColorCount);
  state().paletteSet = static_cast<uint8_t>(palette % kPaletteSetCount);
  state().intensified = state().backgroundColor >= kIntensifiedOffset;
  state().changed = true;
  pollEvents();
}

uint8_t shownColor(ColorIndex c) {
  c &= kMaxColorIndex;
  if (state().mode == ScreenMode::Text) {
    return c == 0 ? kTextBackgroundColor : kTextForegroundColor;
  }
  if (c == 0) return state().backgroundColor;
  const int intensity = state().intensified ? kIntensifiedOffset : 0;
  return static_cast<uint8_t>(2 * c + state().paletteSet + intensity);
}

// ---- Pixels and lines ---------------------------------------------------------------

void setPixelClipped(int x, int y, ColorIndex c) {
  if (!onScreen(x, y)) return;
  ColorIndex& pixel = state().pixels[pixelOffset(x, y)];
  if (pixel == c) return;
  pixel = c;
  state().changed = true;
}

ColorIndex pixelAt(int x, int y) {
  return onScreen(x, y) ? state().pixels[pixelOffset(x, y)] : 0;
}

// The minor coordinate moves on once the exact line is a quarter pixel past, not half
// as in the usual midpoint rule: floor((4 minor j + 3 major) / (4 major)).
void drawLinePixels(Point16 p, Point16 q, ColorIndex c) {
  const Point16 l = q.x < p.x ? q : p;
  const Point16 m = q.x < p.x ? p : q;
  // Wide enough for ends anywhere in the 16-bit range, though callers clip first.
  const int64_t a = m.x - l.x;
  const int64_t b = std::abs(m.y - l.y);
  const int s = m.y >= l.y ? 1 : -1;
  if (a > b) {
    for (int j = 0; j <= a; ++j) {
      setPixelClipped(l.x + j, l.y + s * static_cast<int>((4 * b * j + 3 * a) / (4 * a)), c);
    }
  } else if (b > 0) {
    for (int j = 0; j <= b; ++j) {
      setPixelClipped(l.x + static_cast<int>((4 * a * j + 3 * b) / (4 * b)), l.y + s * j, c);
    }
  } else {
    setPixelClipped(p.x, p.y, c);
  }
}

bool clipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  // Wide intermediates: the products below exceed 32 bits for 16-bit ends.
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  for (;;) {
    const unsigned codeA = outcode(ax, ay);
    const unsigned codeB = outcode(bx, by);
    if ((codeA | codeB) == 0) break;
    if ((codeA & codeB) != 0) return false;
    if (codeA != 0) {
      moveOntoEdge(ax, ay, bx, by);
    } else {
      moveOntoEdge(bx, by, ax, ay);
    }
  }
  x1 = static_cast<int32_t>(ax);
  y1 = static_cast<int32_t>(ay);
  x2 = static_cast<int32_t>(bx);
  y2 = static_cast<int32_t>(by);
  return true;
}

void drawClippedLine(LineEnds ends, ColorIndex c) {
  int32_t x1 = ends.x1, y1 = ends.y1, x2 = ends.x2, y2 = ends.y2;
  if (!clipLine(x1, y1, x2, y2)) return;
  drawLinePixels(Point16{static_cast<int16_t>(x1), static_cast<int16_t>(y1)},
                 Point16{static_cast<int16_t>(x2), static_cast<int16_t>(y2)}, c);
}

// ---- Drawing ------------------------------------------------------------------------

void drawLine(PointArg from, PointArg to, int color) {
  requireGraphicsMode("drawLine");
  const Point16 p = takePoint(from);
  const Point16 q = takePoint(to);
  drawClippedLine({p.x, p.y, q.x, q.y}, drawingColor(color));
  pollEvents();
}

void drawLineTo(PointArg to, int color) {
  requireGraphicsMode("drawLine");
  const Point16 p = state().lastPoint;
  const Point16 q = takePoint(to);
  drawClippedLine({p.x, p.y, q.x, q.y}, drawingColor(color));
  pollEvents();
}

void drawBox(PointArg corner1, PointArg corner2, int color) {
  requireGraphicsMode("drawBox");
  const Point16 p = takePoint(corner1);
  const Point16 q = takePoint(corner2);
  const ColorIndex c = drawingColor(color);
  drawClippedLine({p.x, q.y, q.x, q.y}, c);
  drawClippedLine({p.x, p.y, q.x, p.y}, c);
  drawClippedLine({q.x, p.y, q.x, q.y}, c);
  drawClippedLine({p.x, p.y, p.x, q.y}, c);
  pollEvents();
}

void fillBox(PointArg corner1, PointArg corner2, int color) {
  requireGraphicsMode("fillBox");
  const Point16 p = takePoint(corner1);
  const Point16 q = takePoint(corner2);
  const ColorIndex c = drawingColor(color);
  const int left = std::max<int>(std::min(p.x, q.x), 0);
  const int right = std::min<int>(std::max(p.x, q.x), kLastColumn);
  const int top = std::max<int>(std::min(p.y, q.y), 0);
  const int bottom = std::min<int>(std::max(p.y, q.y), kLastRow);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) setPixelClipped(x, y, c);
  }
  pollEvents();
}

void plotPoint(PointArg point, int color) {
  requireGraphicsMode("plotPoint");
  const Point16 p = takePoint(point);
  setPixelClipped(p.x, p.y, drawingColor(color));
  pollEvents();
}

// ---- Text ---------------------------------------------------------------------------

// A teletype: a character that would fall past the last column goes to the start of
// the next row first, so a full row followed by newLine leaves no empty row.
void writeText(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (state().textColumn >= kTextColumns) newLine();
    drawGlyphCell(*c);
    ++state().textColumn;
  }
}

void newLine() {
  state().textColumn = 0;
  ++state().textRow;
  if (state().textRow >= kTextRows) {
    scrollTextUp();
    state().textRow = kTextRows - 1;
  }
}

// ---- Showing ------------------------------------------------------------------------

void showPictureIfChanged() {
  Screen& screen = state();
  if (!screen.changed) return;
  host().showPicture(currentPicture());
  screen.changed = false;
}

const Picture& currentPicture() {
  Screen& screen = state();
  for (ColorIndex c = 0; c <= kMaxColorIndex; ++c) screen.colors[c] = shownColor(c);
  return screen;
}

}  // namespace keytoy
