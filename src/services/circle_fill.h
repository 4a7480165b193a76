// Circles, ellipses and elliptic arcs as one-pixel outlines, and the area fill that
// floods a region up to a border colour. Both draw on the graphics screen.
#pragma once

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

}  // namespace keytoy
