#include "services/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/font8x8.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

using Points = std::vector<Point16>;

// Every pixel that is not 0, row by row.
Points setPixels() {
  Points points;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelAt(x, y) != 0)
        points.push_back(Point16{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
  }
  return points;
}

Points sorted(Points points) {
  std::sort(points.begin(), points.end(),
            [](Point16 a, Point16 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return points;
}

using ScreenTest = MachineTest;

TEST_F(ScreenTest, LinesSetTheQuarterPixelRuleAfterClipping) {
  struct Case {
    Point16 from, to;
    Points expected;
  };
  const std::vector<Case> cases = {
      // The usual midpoint rule would set (1, 0) in the first two.
      {{0, 0}, {4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{4, 1}, {0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{0, 1}, {4, 0}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {{5, 5}, {5, 5}, {{5, 5}}},
      {{2, 3}, {2, 1}, {{2, 1}, {2, 2}, {2, 3}}},
      {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
      // Cut at the left edge to (0, 4)-(3, 5), and its mirror image to (0, 1)-(3, 0).
      {{-7, 0}, {3, 5}, {{0, 4}, {1, 5}, {2, 5}, {3, 5}}},
      {{-7, 5}, {3, 0}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
      {{318, 198}, {330, 210}, {{318, 198}, {319, 199}}},
      {{-5, -5}, {-1, 100}, {}},    // wholly beyond the left edge
      {{10, 250}, {300, 201}, {}},  // wholly beyond the bottom edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.from.x << "," << c.from.y << ")-(" << c.to.x << "," << c.to.y << ")");
    machine().screen.pixels.fill(0);
    drawClippedLine({c.from.x, c.from.y, c.to.x, c.to.y}, 2);
    EXPECT_EQ(setPixels(), sorted(c.expected));
  }
}

TEST_F(ScreenTest, SteepLineHasOnePixelPerRowFromItsLeftEnd) {
  drawClippedLine({100, 140, 160, 60}, 1);
  const Points pixels = setPixels();
  EXPECT_EQ(pixels.size(), 81u);
  for (Point16 p : Points{{100, 140}, {101, 139}, {102, 138}, {103, 137}, {103, 136}, {104, 135}}) {
    EXPECT_EQ(pixelAt(p.x, p.y), 1) << p.x << "," << p.y;
  }
}

TEST_F(ScreenTest, ClipLineMovesEndsOntoTheEdges) {
  int32_t x1 = -7, y1 = 0, x2 = 3, y2 = 5;
  ASSERT_TRUE(clipLine(x1, y1, x2, y2));
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{0, 4, 3, 5}));
  // The far end is cut too, at the right edge then the bottom one.
  x1 = 300, y1 = 190, x2 = 340, y2 = 230;
  ASSERT_TRUE(clipLine(x1, y1, x2, y2));
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{300, 190, 309, 199}));
  x1 = -1, y1 = -1, x2 = -1, y2 = 300;
  EXPECT_FALSE(clipLine(x1, y1, x2, y2));
}

TEST_F(ScreenTest, PointsAndColourArguments) {
  EXPECT_EQ(at(2.5f, 3.5f).x, 2);
  EXPECT_EQ(at(2.5f, 3.5f).y, 4);
  EXPECT_EQ(at(-1.5f, 0.6f).x, -2);
  EXPECT_EQ(at(-1.5f, 0.6f).y, 1);
  machine().screen.lastPoint = Point16{32767, -5};
  EXPECT_EQ(takePoint(step(1, 10)), (Point16{-32768, 5}));
  EXPECT_EQ(machine().screen.lastPoint, (Point16{-32768, 5}));

  const std::vector<std::pair<int, ColorIndex>> colors = {
      {0, 0}, {1, 1}, {3, 3}, {4, 3}, {255, 3}, {256, 0}, {258, 2}, {-1, 3}, {kDefaultColor, 3}};
  for (auto [argument, index] : colors) EXPECT_EQ(drawingColor(argument), index) << argument;
}

TEST_F(ScreenTest, DrawingCallsSetLastPoint) {
  setScreenMode();
  drawLine(at(10, 10), step(5, 0), 1);  // the offset is from the first point
  EXPECT_EQ(machine().screen.lastPoint, (Point16{15, 10}));
  EXPECT_EQ(setPixels().size(), 6u);

  clearScreen();
  drawLineTo(at(170, 100), 1);
  EXPECT_EQ(setPixels().front(), (Point16{160, 100}));
  EXPECT_EQ(setPixels().size(), 11u);

  clearScreen();
  fillBox(at(240, 150), step(80, 50), 2);
  EXPECT_EQ(machine().screen.lastPoint, (Point16{320, 200}));
  const Points filled = setPixels();
  EXPECT_EQ(filled.size(), 80u * 50u);
  EXPECT_EQ(filled.front(), (Point16{240, 150}));
  EXPECT_EQ(filled.back(), (Point16{319, 199}));

  clearScreen();
  plotPoint(at(400, 133), 3);
  EXPECT_TRUE(setPixels().empty());
  EXPECT_EQ(machine().screen.lastPoint, (Point16{400, 133}));
  plotPoint(at(3, 4), 3);
  EXPECT_EQ(setPixels(), (Points{{3, 4}}));

  clearScreen();
  drawBox(at(10, 12), at(13, 10), 1);
  EXPECT_EQ(machine().screen.lastPoint, (Point16{13, 10}));
  EXPECT_EQ(setPixels(), (Points{{10, 10},
                                 {11, 10},
                                 {12, 10},
                                 {13, 10},
                                 {10, 11},
                                 {13, 11},
                                 {10, 12},
                                 {11, 12},
                                 {12, 12},
                                 {13, 12}}));
}

TEST_F(ScreenTest, ColourModel) {
  using Colors = std::array<uint8_t, 4>;
  auto shownColors = [] {
    return Colors{shownColor(0), shownColor(1), shownColor(2), shownColor(3)};
  };
  EXPECT_EQ(shownColors(), (Colors{0, 7, 7, 7}));  // the text mode
  setColors(4, 1);                                 // allowed, not shown yet
  EXPECT_EQ(shownColors(), (Colors{0, 7, 7, 7}));

  machine().screen = Screen{};
  setScreenMode();
  EXPECT_EQ(shownColors(), (Colors{0, 11, 13, 15}));
  plotPoint(at(1, 1), 2);
  struct Case {
    int background, palette;
    Colors shown;
  };
  const std::vector<Case> cases = {
      {4, 1, {4, 3, 5, 7}},       // cyan, magenta, light grey on red
      {15, 1, {15, 11, 13, 15}},  // light cyan, light magenta, white on white
      {14, 0, {14, 10, 12, 14}},  // light green, light red, yellow on yellow
      {255, 255, {15, 11, 13, 15}},
      {16, 2, {0, 2, 4, 6}},
      // The intensity switches exactly between 7 and 8.
      {7, 0, {7, 2, 4, 6}},
      {8, 0, {8, 10, 12, 14}},
  };
  for (const Case& c : cases) {
    fake_.picturesShown = 0;
    setColors(c.background, c.palette);
    showPictureIfChanged();
    ASSERT_EQ(fake_.picturesShown, 1);
    EXPECT_EQ(fake_.lastPicture.colors, c.shown) << c.background << "," << c.palette;
    EXPECT_EQ(fake_.lastPicture.pixels[1 * kScreenWidth + 1], 2);  // recoloured, not redrawn
    EXPECT_EQ(machine().screen.lastPoint, (Point16{1, 1}));
  }
  showPictureIfChanged();
  EXPECT_EQ(fake_.picturesShown, 1);
}

TEST_F(ScreenTest, ModesAndClearing) {
  setScreenMode();
  setColors(1, 0);
  drawLine(at(0, 0), at(9, 0), 3);
  setScreenMode();  // already in the graphics mode: nothing changes
  EXPECT_EQ(setPixels().size(), 10u);
  EXPECT_EQ(machine().screen.backgroundColor, 1);
  EXPECT_EQ(machine().screen.lastPoint, (Point16{9, 0}));

  machine().screen.textRow = 3;
  clearScreen();
  EXPECT_TRUE(setPixels().empty());
  EXPECT_EQ(machine().screen.backgroundColor, 1);
  EXPECT_EQ(machine().screen.lastPoint, (Point16{160, 100}));
  EXPECT_EQ(machine().screen.textRow, 0);
  EXPECT_TRUE(machine().screen.usedGraphics);
}

TEST_F(ScreenTest, TextModeClearKeepsLastPoint) {
  machine().screen.lastPoint = Point16{7, 8};
  writeText("x");
  clearScreen();
  EXPECT_TRUE(setPixels().empty());
  EXPECT_EQ(machine().screen.lastPoint, (Point16{7, 8}));
  EXPECT_EQ(machine().screen.textColumn, 0);
}

TEST(ScreenErrors, DrawingInTextModeAndBadColoursAreIllegal) {
  using Entry = void (*)();
  const std::vector<std::pair<const char*, Entry>> cases = {
      {"drawLine", +[] { drawLine(at(0, 0), at(1, 1), 1); }},
      {"drawLineTo", +[] { drawLineTo(at(1, 1), 1); }},
      {"drawBox", +[] { drawBox(at(0, 0), at(1, 1), 1); }},
      {"fillBox", +[] { fillBox(at(0, 0), at(1, 1), 1); }},
      {"plotPoint", +[] { plotPoint(at(0, 0), 1); }},
      {"setColors(256, 0)",
       +[] {
         setScreenMode();
         setColors(256, 0);
       }},
      {"setColors(-1, 0)",
       +[] {
         setScreenMode();
         setColors(-1, 0);
       }},
      {"setColors(0, 256)",
       +[] {
         setScreenMode();
         setColors(0, 256);
       }},
  };
  for (auto [name, entry] : cases) {
    FakeHost fake;
    const RunResult result = runOnFakeHost(fake, entry);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.reason, EndReason::Error) << name;
  }
}

TEST_F(ScreenTest, TextIsWrittenOpaqueInCellsAndWrapsAndScrolls) {
  const Glyph& glyphA = *glyphFor('A');
  ASSERT_NE(glyphA, Glyph{});
  auto cellMatches = [](int column, int row, const Glyph& glyph) {
    for (int y = 0; y < kGlyphPixels; ++y) {
      for (int x = 0; x < kGlyphPixels; ++x) {
        const bool set = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        if (pixelAt(column * 8 + x, row * 8 + y) != (set ? 3 : 0)) return false;
      }
    }
    return true;
  };
  std::fill(machine().screen.pixels.begin(), machine().screen.pixels.end(), ColorIndex{1});
  writeText("A");
  EXPECT_TRUE(cellMatches(0, 0, glyphA));
  EXPECT_EQ(pixelAt(8, 0), 1);  // the next cell is untouched

  machine().screen.pixels.fill(0);
  machine().screen.textRow = 24;
  machine().screen.textColumn = 0;
  writeText((std::string(39, ' ') + "AA").c_str());  // the 41st character wraps and scrolls
  EXPECT_EQ(machine().screen.textRow, 24);
  EXPECT_EQ(machine().screen.textColumn, 1);
  EXPECT_TRUE(cellMatches(39, 23, glyphA));
  EXPECT_TRUE(cellMatches(0, 24, glyphA));

  newLine();
  EXPECT_TRUE(cellMatches(39, 22, glyphA));
  EXPECT_TRUE(cellMatches(0, 23, glyphA));
  for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(pixelAt(x, 199), 0);
}

}  // namespace
}  // namespace keytoy
