// Circles, ellipses and elliptic arcs as one-pixel outlines, and the area fill that
// floods a region up to a border colour. Both draw on the graphics screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace keytoy {

// The optional parts of a circle call. Each applies to that one call only.
struct Arc {
  std::optional<float> start;  // radians; a negative angle also asks for a radius line
  std::optional<float> end;
};

// drawCircle(x, y, radius, color) draws a full outline at the mode's default aspect.
void drawCircle(int16_t x, int16_t y, float radius, int color);
void drawCircle(int16_t x, int16_t y, float radius, int color, Arc arc);
void drawCircle(int16_t x, int16_t y, float radius, int color, Arc arc, float aspect);

// Floods from the seed through every pixel whose colour is not the border colour.
// A borderColor of -1 means the paint colour.
void paintArea(int16_t x, int16_t y, int paintColor, int borderColor);

// The fill's work area: how many pending runs it holds before "Out of memory".
constexpr int kPaintQueueRuns = 4096;

// A painted run whose neighbours on the next line in its direction still have to be
// looked at, and its parent's extent on the line it came from: beyond that extent the
// run may also reach back, under an overhang.
struct PendingRun {
  int16_t y = 0;
  int16_t left = 0;
  int16_t right = 0;
  int16_t parentLeft = 0;
  int16_t parentRight = 0;
  int8_t direction = 1;  // +1 downwards, -1 upwards
};

// The fill's work area. Pending runs are taken newest first, so it holds the side
// branches left waiting along the path being followed: the program's outlines leave a
// few, a pattern with thousands of branches runs it out. The order decides only in which
// order pixels are set, never which pixels a fill with paint = border reaches, because a
// run is painted as soon as it is found and a painted run is border from then on.
struct PaintQueue {
  std::array<PendingRun, kPaintQueueRuns> runs{};
  int count = 0;
};

}  // namespace keytoy
