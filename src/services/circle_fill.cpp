#include "services/circle_fill.h"

#include <array>
#include <climits>
#include <cmath>

#include "services/machine.h"
#include "services/run_control.h"
#include "services/screen.h"

namespace keytoy {

namespace {

// ---- Circles ---------------------------------------------------------------------

constexpr float kTwoPi = 6.2831855f;       // 2 pi in single precision, the largest angle
constexpr float kFourOverPi = 1.2732395f;  // 4 / pi in single precision
constexpr float kHalfRoot2 = 0.70710677f;  // scales the radius to the octant's index span
constexpr int kFullScale = 256;            // A8 of an unshrunk axis
constexpr int kDefaultAspect8 = 213;       // 5/6 to the nearest 1/256, vertical shrunk
constexpr float kRadiusLimit = 32768.0f;   // the first radius that does not fit 16 bits
constexpr int kBeyondLastIndex = INT_MAX;  // a missing end angle

// How the outline is squeezed: A8/256 applied to one axis.
struct Aspect {
  int a8 = kDefaultAspect8;
  bool shrinkVertical = true;
};

// The arc's index range and the radius lines asked for at its ends.
struct ArcRange {
  int startIndex = 0;
  int endIndex = kBeyondLastIndex;
  bool startLine = false;
  bool endLine = false;
};

int shrink(const Aspect& aspect, int v) {
  return (aspect.a8 * v + kFullScale / 2) / kFullScale;
}

Aspect aspectFrom(float ratio) {
  // A ratio of 0 or below, or not a number, never comes from the program; it is taken
  // as A8 = 0, which flattens the shrunk axis, rather than raising an error the
  // program could never meet.
  Aspect aspect;
  float a8 = 0.0f;
  if (ratio > 1.0f) {
    a8 = 256.0f / ratio;
    aspect.shrinkVertical = false;
  } else if (ratio > 0.0f) {
    a8 = 256.0f * ratio;
  }
  aspect.a8 = static_cast<int>(std::nearbyint(a8));
  return aspect;
}

// Angles beyond a full turn are refused. A value that is not a number compares false
// with everything, so it is refused too, rather than reaching the integer conversion.
void checkAngle(const std::optional<float>& angle) {
  if (angle && !(std::fabs(*angle) <= kTwoPi)) {
    raiseError(RunError::IllegalFunctionCall, "drawCircle");
  }
}

// The arc index of an angle: m octant halves of R, plus the sine or cosine share of the
// radius that places the angle inside its octant. A negative angle asks for a radius
// line; -0 is not below 0 and so asks for none.
int angleIndex(float angle, int r, int rootR) {
  float t = std::fabs(angle);
  int k = static_cast<int>(std::trunc(t * kFourOverPi));
  int m = (k + 1) & ~1;
  bool useCosine = k == 1 || k == 2 || k == 5 || k == 6;
  float f = std::fabs(useCosine ? std::cos(t) : std::sin(t));
  if (k % 2 != 0) f = -f;
  return static_cast<int>(
      std::nearbyint(static_cast<float>(m * rootR) + f * static_cast<float>(r)));
}

bool inArc(const ArcRange& arc, int index) {
  if (arc.endIndex >= arc.startIndex) return index >= arc.startIndex && index <= arc.endIndex;
  return index >= arc.startIndex || index <= arc.endIndex;
}

struct Offset {
  int dx = 0;
  int dy = 0;
};

// The eight points of (a, b) in the order of the outline's table, with y downwards.
std::array<Offset, 8> eightPoints(const Aspect& aspect, int a, int b) {
  int sa = shrink(aspect, a), sb = shrink(aspect, b);
  if (aspect.shrinkVertical) {
    return {{{b, -sa}, {-a, -sb}, {-b, sa}, {a, sb}, {a, -sb}, {-b, -sa}, {-a, sb}, {b, sa}}};
  }
  return {{{sb, -a}, {-sa, -b}, {-sb, a}, {sa, b}, {sa, -b}, {-sb, -a}, {-sa, b}, {sb, a}}};
}

std::array<int, 8> arcIndices(int rootR, int a) {
  return {a,
          2 * rootR + a,
          4 * rootR + a,
          6 * rootR + a,
          2 * rootR - a,
          4 * rootR - a,
          6 * rootR - a,
          8 * rootR - a};
}

void drawCircleWith(int16_t x, int16_t y, float radius, int color, const Arc& arcArgs,
                    Aspect aspect) {
  // The arguments are checked in the order they are written, before the mode.
  // signbit refuses -0 as well; the comparison refuses a radius that is not a number.
  if (std::signbit(radius) || !(radius >= 0.0f)) {
    raiseError(RunError::IllegalFunctionCall, "drawCircle");
  }
  float rounded = std::nearbyint(radius);
  if (rounded >= kRadiusLimit) raiseError(RunError::Overflow, "drawCircle");
  if (color < kDefaultColor) raiseError(RunError::IllegalFunctionCall, "drawCircle");
  checkAngle(arcArgs.start);
  checkAngle(arcArgs.end);
  requireGraphicsMode("drawCircle");

  const int r = static_cast<int>(rounded);
  const int rootR = static_cast<int>(std::nearbyint(static_cast<float>(r) * kHalfRoot2));
  const ColorIndex c = drawingColor(color);

  ArcRange arc;
  if (arcArgs.start) {
    arc.startIndex = angleIndex(*arcArgs.start, r, rootR);
    arc.startLine = *arcArgs.start < 0.0f;
  }
  if (arcArgs.end) {
    arc.endIndex = angleIndex(*arcArgs.end, r, rootR);
    arc.endLine = *arcArgs.end < 0.0f;
  }
  if (arc.startIndex == arc.endIndex) {
    arc.startLine = arc.startLine || arc.endLine;
    arc.endLine = false;
  }
  // Several points can share an end's index (the four axis points come up twice). None
  // of them is set, and the one line goes to the first of them in drawing order.
  bool startLineDrawn = false, endLineDrawn = false;

  int px = 0, py = r, d = 1 - r;
  for (;;) {
    std::array<Offset, 8> points = eightPoints(aspect, px, py);
    std::array<int, 8> indices = arcIndices(rootR, px);
    for (int i = 0; i < 8; ++i) {
      int index = indices[i];
      if (!inArc(arc, index)) continue;
      int ox = x + points[i].dx, oy = y + points[i].dy;
      bool atStartLine = arc.startLine && index == arc.startIndex;
      bool atEndLine = arc.endLine && index == arc.endIndex;
      if (atStartLine || atEndLine) {
        bool& drawn = atStartLine ? startLineDrawn : endLineDrawn;
        if (!drawn) drawClippedLine({x, y, ox, oy}, c);
        drawn = true;
        continue;
      }
      setPixelClipped(ox, oy, c);
    }
    if (px >= py) break;
    if (d < 0) {
      d += 2 * px + 3;
    } else {
      d += 2 * (px - py) + 5;
      --py;
    }
    ++px;
  }
  setLastPoint(Point16{x, y});
  pollEvents();
}

// ---- Area fill --------------------------------------------------------------------

// The fill reads and paints the screen's pixels a row at a time, straight in the array:
// it is the toy's busiest drawing, and every pixel it looks at is on the screen.
struct Fill {
  ColorIndex paint = 0;
  ColorIndex border = 0;
  PaintQueue& queue;
  Screen& screen;
  ColorIndex* row(int y) const { return screen.pixels.data() + y * kScreenWidth; }
};

void push(Fill& fill, const PendingRun& run) {
  if (fill.queue.count == kPaintQueueRuns) raiseError(RunError::OutOfMemory, "paintArea");
  fill.queue.runs[fill.queue.count++] = run;
}

// Paints the maximal run of non-border pixels through (x, y); true if any pixel changed.
bool paintRun(const Fill& fill, int x, int y, int& left, int& right) {
  ColorIndex* pixels = fill.row(y);
  left = x;
  while (left > 0 && pixels[left - 1] != fill.border) --left;
  right = x;
  while (right < kScreenWidth - 1 && pixels[right + 1] != fill.border) ++right;
  bool changed = false;
  for (int i = left; i <= right; ++i) {
    if (pixels[i] == fill.paint) continue;
    pixels[i] = fill.paint;
    changed = true;
  }
  if (changed) fill.screen.changed = true;
  return changed;
}

// Paints every run of line y that has a pixel in from..to. A run that changed spreads on
// in the given direction, with the parent's extent remembered for its turn back.
void spreadInto(Fill& fill, int y, int from, int to, int direction, int parentLeft,
                int parentRight) {
  if (y < 0 || y >= kScreenHeight) return;
  for (int x = from; x <= to; ++x) {
    if (fill.row(y)[x] == fill.border) continue;
    int left = 0, right = 0;
    if (paintRun(fill, x, y, left, right)) {
      push(fill, PendingRun{static_cast<int16_t>(y), static_cast<int16_t>(left),
                            static_cast<int16_t>(right), static_cast<int16_t>(parentLeft),
                            static_cast<int16_t>(parentRight), static_cast<int8_t>(direction)});
    }
    x = right + 1;  // a border pixel or the edge
  }
}

void spreadFrom(Fill& fill, const PendingRun& run) {
  int ahead = run.y + run.direction;
  spreadInto(fill, ahead, run.left, run.right, run.direction, run.left, run.right);
  // Beyond its parent's extent the run can touch further runs on the line it came from,
  // under an overhang; those spread back the other way.
  int behind = run.y - run.direction;
  spreadInto(fill, behind, run.left, run.parentLeft - 1, -run.direction, run.left, run.right);
  spreadInto(fill, behind, run.parentRight + 1, run.right, -run.direction, run.left, run.right);
}

}  // namespace

void drawCircle(int16_t x, int16_t y, float radius, int color) {
  drawCircleWith(x, y, radius, color, Arc{}, Aspect{});
}

void drawCircle(int16_t x, int16_t y, float radius, int color, Arc arc) {
  drawCircleWith(x, y, radius, color, arc, Aspect{});
}

void drawCircle(int16_t x, int16_t y, float radius, int color, Arc arc, float aspect) {
  drawCircleWith(x, y, radius, color, arc, aspectFrom(aspect));
}

void paintArea(int16_t x, int16_t y, int paintColor, int borderColor) {
  requireGraphicsMode("paintArea");
  setLastPoint(Point16{x, y});
  // The work area is the machine's, kept from one fill to the next: a fill is often a
  // handful of runs, and clearing room for thousands each time would cost more.
  PaintQueue& queue = machine().paintQueue;
  queue.count = 0;
  const ColorIndex paint = drawingColor(paintColor);
  Fill fill{paint, borderColor == kDefaultColor ? paint : drawingColor(borderColor), queue,
            machine().screen};
  if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight && pixelAt(x, y) != fill.border) {
    int left = 0, right = 0;
    paintRun(fill, x, y, left, right);
    // The seed's run spreads both ways whether or not it changed, and has no parent
    // line to turn back to.
    auto l16 = static_cast<int16_t>(left), r16 = static_cast<int16_t>(right);
    push(fill, PendingRun{y, l16, r16, l16, r16, 1});
    push(fill, PendingRun{y, l16, r16, l16, r16, -1});
    while (fill.queue.count > 0) {
      // A copy: spreading pushes new runs over the slot it came from.
      PendingRun run = fill.queue.runs[--fill.queue.count];
      spreadFrom(fill, run);
    }
  }
  pollEvents();
}

}  // namespace keytoy
