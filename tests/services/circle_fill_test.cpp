#include "services/circle_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "services/machine.h"
#include "services/screen.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

// ---- Running a drawing and looking at what it left ------------------------------

Screen gAfter;  // the screen as the last run left it

// Runs the body on a fresh machine and keeps the screen as the body left it. The
// status is 1 when the body ended in a run-time error.
int run(const std::function<void()>& body) {
  FakeHost fake;
  Machine fresh(fake);
  int status = runProgram(fresh, body).status;
  gAfter = fresh.screen;
  return status;
}
bool runs(const std::function<void()>& body) {
  return run(body) == 0;
}

ColorIndex pixelOf(const Screen& s, int x, int y) {
  return s.pixels[y * kScreenWidth + x];
}
ColorIndex after(int x, int y) {
  return pixelOf(gAfter, x, y);
}

int countColor(const Screen& s, ColorIndex c) {
  int n = 0;
  for (ColorIndex p : s.pixels) n += p == c ? 1 : 0;
  return n;
}

struct Box {
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};

Box boundsOf(const Screen& s, ColorIndex c) {
  Box b;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelOf(s, x, y) != c) continue;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
  }
  return b;
}

// Pixels off the screen are left out, so that an outline may have a side beyond an edge.
void setRaw(int x, int y, ColorIndex c) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  machine().screen.pixels[y * kScreenWidth + x] = c;
}

void rawBoxOutline(int x1, int y1, int x2, int y2, ColorIndex c) {
  for (int x = x1; x <= x2; ++x) {
    setRaw(x, y1, c);
    setRaw(x, y2, c);
  }
  for (int y = y1; y <= y2; ++y) {
    setRaw(x1, y, c);
    setRaw(x2, y, c);
  }
}

void rawWall(int x, int y1, int y2, ColorIndex c) {
  for (int y = y1; y <= y2; ++y) setRaw(x, y, c);
}

// ---- Circles ------------------------------------------------------------------------

// The full outline the arc tests take their points from.
Screen fullCircle30() {
  EXPECT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 1);
  }));
  return gAfter;
}

TEST(CircleFill, RadiusZeroIsTheCentrePixelAndLastPointIsTheCentre) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    machine().screen.changed = false;
    machine().screen.lastPoint = {3, 4};
    drawCircle(100, 50, 0.0f, 2);
  }));
  EXPECT_EQ(countColor(gAfter, 2), 1);
  EXPECT_EQ(after(100, 50), 2);
  EXPECT_EQ(gAfter.lastPoint, (Point16{100, 50}));
  EXPECT_TRUE(gAfter.changed);
}

TEST(CircleFill, SmileArcRunsFromIndex187To317) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    const double pi = 4 * std::atan(1.0);
    drawCircle(160, 100, 60.0f, 2, Arc{static_cast<float>(pi * 1.1), static_cast<float>(pi * 1.9)});
  }));
  EXPECT_EQ(countColor(gAfter, 2), 129);
  EXPECT_EQ(after(160 - 57, 100 + 16), 2);
  EXPECT_EQ(after(160, 100 + 50), 2);
  EXPECT_EQ(after(160 + 57, 100 + 16), 2);
  EXPECT_EQ(after(160 - 57, 100 + 15), 0);
  EXPECT_EQ(after(160 + 57, 100 + 15), 0);
  EXPECT_EQ(boundsOf(gAfter, 2), (Box{103, 116, 217, 150}));
  EXPECT_EQ(gAfter.lastPoint, (Point16{160, 100}));
}

// The extent of the outline on each side of the centre, for the program's circles and
// the aspect rule's two axes.
TEST(CircleFill, AspectShrinksOneAxis) {
  struct Case {
    void (*draw)();
    Box bounds;
  };
  const Case cases[] = {
      {+[] { drawCircle(160, 100, 100.0f, 1); }, {60, 17, 260, 183}},               // the head
      {+[] { drawCircle(160, 100, 10.0f, 1); }, {150, 92, 170, 108}},               // an eye
      {+[] { drawCircle(160, 100, 10.0f, 1, Arc{}, 2.0f); }, {155, 90, 165, 110}},  // nose
      {+[] { drawCircle(160, 100, 10.0f, 1, Arc{}, 1.0f); }, {150, 90, 170, 110}},
      {+[] { drawCircle(160, 100, 10.0f, 1, Arc{}, 0.5f); }, {150, 95, 170, 105}},
      {+[] { drawCircle(160, 100, 10.5f, 1, Arc{}, 1.0f); }, {150, 90, 170, 110}},  // to even
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(runs([&] {
      setScreenMode();
      c.draw();
    }));
    EXPECT_EQ(boundsOf(gAfter, 1), c.bounds) << "left " << boundsOf(gAfter, 1).left;
  }
}

TEST(CircleFill, OffScreenPointsAreSkipped) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(100, 100, 40.0f, 1);
  }));
  Screen whole = gAfter;
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(-10, 5, 40.0f, 1);
  }));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int wx = x + 110, wy = y + 95;
      bool inWhole = wx < kScreenWidth && wy < kScreenHeight && pixelOf(whole, wx, wy) == 1;
      ASSERT_EQ(after(x, y) == 1, inWhole) << x << "," << y;
    }
  }
  EXPECT_EQ(gAfter.lastPoint, (Point16{-10, 5}));
}

TEST(CircleFill, ArcWithOnlyAStartRunsCounterClockwiseToAngleZero) {
  const Screen whole = fullCircle30();
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 1, Arc{1.5707964f, std::nullopt});
  }));
  // From the top, through the left and the bottom, round to the point on the right:
  // the whole outline but its upper right quarter.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      bool upperRight = x > 160 && y < 100;
      ASSERT_EQ(after(x, y) == 1, pixelOf(whole, x, y) == 1 && !upperRight) << x << "," << y;
    }
  }
}

TEST(CircleFill, ArcWhoseEndIsBelowItsStartPassesThroughAngleZero) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 1, Arc{5.5f, std::nullopt});
    drawCircle(160, 100, 30.0f, 1, Arc{std::nullopt, 0.5f});
  }));
  Screen halves = gAfter;
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 1, Arc{5.5f, 0.5f});
  }));
  EXPECT_EQ(gAfter.pixels, halves.pixels);
  EXPECT_EQ(after(190, 100), 1);
  EXPECT_GT(boundsOf(gAfter, 1).left, 160);
}

TEST(CircleFill, NegativeAngleDrawsARadiusLineInsteadOfItsPoint) {
  // Just below zero: index 0, the point straight right of the centre.
  const Screen whole = fullCircle30();
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 1, Arc{-1e-6f, std::nullopt});
  }));
  for (int x = 160; x <= 190; ++x) EXPECT_EQ(after(x, 100), 1) << x;
  EXPECT_EQ(countColor(gAfter, 1), countColor(whole, 1) + 30);
  EXPECT_EQ(gAfter.lastPoint, (Point16{160, 100}));
}

TEST(CircleFill, EqualEndIndicesDrawOneRadiusLineAtTheirCommonPoint) {
  // Both ends at index 6 of a radius-20 circle, the point (19, -5) from the centre; which
  // end asks for the line does not matter, and the point itself is not set, so the line
  // is all there is.
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 20.0f, 1, Arc{0.3f, -0.3f});
  }));
  Screen endLine = gAfter;
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 20.0f, 1, Arc{-0.3f, 0.3f});
  }));
  EXPECT_EQ(gAfter.pixels, endLine.pixels);
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawLine(at(160, 100), at(179, 95), 1);
  }));
  EXPECT_EQ(gAfter.pixels, endLine.pixels);
  EXPECT_EQ(countColor(endLine, 1), 20);
}

TEST(CircleFill, InvalidCallsEndTheRunWithAnError) {
  struct Case {
    const char* what;
    void (*call)();
    int status;
  };
  const Case cases[] = {
      {"negative radius", +[] { drawCircle(160, 100, -1.0f, 1); }, 1},
      {"minus zero radius", +[] { drawCircle(160, 100, -0.0f, 1); }, 1},
      {"radius rounding to 32768", +[] { drawCircle(160, 100, 32767.5f, 1); }, 1},
      {"largest radius", +[] { drawCircle(160, 100, 32766.5f, 1); }, 0},
      {"colour below -1", +[] { drawCircle(160, 100, 5.0f, -2); }, 1},
      {"default colour", +[] { drawCircle(160, 100, 5.0f, -1); }, 0},
      {"start beyond 2 pi", +[] { drawCircle(160, 100, 5.0f, 1, Arc{6.2831860f, 1.0f}); }, 1},
      {"end beyond -2 pi", +[] { drawCircle(160, 100, 5.0f, 1, Arc{1.0f, -6.2831860f}); }, 1},
      {"angles of 2 pi", +[] { drawCircle(160, 100, 5.0f, 1, Arc{-6.2831855f, 6.2831855f}); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run([&] {
                setScreenMode();
                c.call();
              }),
              c.status)
        << c.what;
  }
  EXPECT_EQ(run(+[] { drawCircle(160, 100, 5.0f, 1); }), 1) << "text mode circle";
  EXPECT_EQ(run(+[] { paintArea(160, 100, 1, 1); }), 1) << "text mode fill";
}

// ---- Area fill ----------------------------------------------------------------------

TEST(CircleFill, DiscFillPaintsOverTheSmallerDisc) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    drawCircle(160, 100, 30.0f, 2);
    paintArea(160, 100, 2, 2);
    drawCircle(160, 100, 65.0f, 1);
    paintArea(160, 100, 1, 1);
  }));
  EXPECT_EQ(countColor(gAfter, 2), 0);
  EXPECT_EQ(boundsOf(gAfter, 1), (Box{95, 46, 225, 154}));
  // Solid: every line holds one unbroken stretch of colour 1.
  for (int y = 46; y <= 154; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (after(x, y) != 1) continue;
      if (first < 0) first = x;
      last = x;
    }
    for (int x = first; x <= last; ++x) ASSERT_EQ(after(x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(gAfter.lastPoint, (Point16{160, 100}));
}

// A serpentine: walls hang from the top and stand on the bottom in turn, so the fill
// has to turn back upwards under one overhang and downwards over the next. Seeded at
// either end it turns on the right of its parents or on the left.
TEST(CircleFill, FillTurnsBackUnderOverhangsBothWays) {
  const std::pair<int16_t, int16_t> seeds[] = {{60, 60}, {165, 60}};
  for (auto [x, y] : seeds) {
    ASSERT_TRUE(runs([x = x, y = y] {
      setScreenMode();
      rawBoxOutline(50, 50, 170, 150, 1);
      rawWall(80, 50, 130, 1);
      rawWall(110, 70, 150, 1);
      rawWall(140, 50, 130, 1);
      paintArea(x, y, 1, 1);
    }));
    EXPECT_EQ(countColor(gAfter, 1), 121 * 101) << x << "," << y;
    EXPECT_EQ(boundsOf(gAfter, 1), (Box{50, 50, 170, 150}));
  }
}

TEST(CircleFill, PaintUnlikeBorderStopsAtARunAlreadyInThePaint) {
  // A corridor of border 1, crossed at y = 100 by a line already in the paint colour 2.
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    rawBoxOutline(50, 50, 70, 150, 1);
    for (int x = 51; x < 70; ++x) setRaw(x, 100, 2);
    paintArea(60, 60, 2, 1);
  }));
  EXPECT_EQ(boundsOf(gAfter, 2), (Box{51, 51, 69, 100}));
  EXPECT_EQ(countColor(gAfter, 2), 19 * 50);
  // Seeded on that line, the seed's run spreads both ways although it changes nothing.
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    rawBoxOutline(50, 50, 70, 150, 1);
    for (int x = 51; x < 70; ++x) setRaw(x, 100, 2);
    paintArea(60, 100, 2, 1);
  }));
  EXPECT_EQ(countColor(gAfter, 2), 19 * 99);
}

// The screen's edges bound a fill as a border does, and a fill reaches each of them: a
// box whose open side lies beyond an edge (two at a corner, all four for the whole
// screen), seeded away from that edge so that the fill must spread to it.
TEST(CircleFill, FillReachesEveryEdgeOfTheScreen) {
  struct Case {
    const char* what;
    int left, top, right, bottom;  // the outline, in border colour 1
    int16_t seedX, seedY;
    Box painted;
  };
  const Case cases[] = {
      {"left edge", -1, 50, 20, 150, 15, 100, {0, 51, 19, 149}},
      {"right edge", 299, 50, 320, 150, 305, 100, {300, 51, 319, 149}},
      {"top edge", 50, -1, 150, 20, 100, 15, {51, 0, 149, 19}},
      {"bottom edge", 50, 179, 150, 200, 100, 185, {51, 180, 149, 199}},
      {"top left corner", -1, -1, 20, 20, 15, 15, {0, 0, 19, 19}},
      {"bottom right corner", 299, 179, 320, 200, 305, 185, {300, 180, 319, 199}},
      {"whole screen", -1, -1, 320, 200, 160, 100, {0, 0, 319, 199}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(runs([&c] {
      setScreenMode();
      rawBoxOutline(c.left, c.top, c.right, c.bottom, 1);
      paintArea(c.seedX, c.seedY, 2, 1);
    }));
    const Box& p = c.painted;
    EXPECT_EQ(boundsOf(gAfter, 2), p) << c.what;
    EXPECT_EQ(countColor(gAfter, 2), (p.right - p.left + 1) * (p.bottom - p.top + 1)) << c.what;
  }
}

TEST(CircleFill, SeedOnTheBorderOrOffScreenChangesNothing) {
  const std::pair<int16_t, int16_t> seeds[] = {{50, 50}, {400, 100}, {-1, 10}, {10, 200}};
  for (auto [x, y] : seeds) {
    ASSERT_TRUE(runs([x = x, y = y] {
      setScreenMode();
      rawBoxOutline(50, 50, 70, 150, 3);
      machine().screen.changed = false;
      paintArea(x, y, 1, 3);
    }));
    EXPECT_EQ(countColor(gAfter, 1), 0) << x << "," << y;
    EXPECT_FALSE(gAfter.changed);
    EXPECT_EQ(gAfter.lastPoint, (Point16{x, y}));
  }
}

TEST(CircleFill, BorderMinusOneMeansThePaintColour) {
  ASSERT_TRUE(runs(+[] {
    setScreenMode();
    rawBoxOutline(50, 50, 70, 150, 2);
    paintArea(60, 60, 2, -1);
  }));
  EXPECT_EQ(countColor(gAfter, 2), 21 * 101);
}

TEST(CircleFill, FillNeedingTooManyPendingRunsRunsOutOfMemory) {
  // A stack of combs: every other line is open, the lines between are cut into 160
  // one-pixel teeth. Each comb leaves its untaken teeth waiting while the fill goes on
  // through one of them.
  EXPECT_EQ(run(+[] {
              setScreenMode();
              for (int y = 1; y < kScreenHeight; y += 2) {
                for (int x = 1; x < kScreenWidth; x += 2) setRaw(x, y, 1);
              }
              paintArea(0, 0, 1, 1);
            }),
            1);
}

}  // namespace
}  // namespace keytoy
