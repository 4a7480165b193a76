#include "platform/sdl/monitor_covers.h"

#include <gtest/gtest.h>

#include <vector>

namespace keytoy {
namespace {

TEST(MonitorCovers, CoverEveryDisplayButTheToysOnce) {
  const DisplayArea left{0, 0, 1280, 1024}, right{1280, 0, 1024, 768}, above{0, -768, 1024, 768};
  struct Case {
    const char* name;
    std::vector<DisplayArea> displays;
    int toyDisplay;
    std::vector<DisplayArea> covered;
  };
  const Case cases[] = {
      {"one display", {left}, 0, {}},
      {"the toy on the first of two", {left, right}, 0, {right}},
      {"the toy on the second of two", {left, right}, 1, {left}},
      {"three displays", {left, right, above}, 1, {left, above}},
      // A mirror shows the toy's own picture, and two mirrors of each other need one cover.
      {"a mirror of the toy's display", {left, left}, 0, {}},
      {"a mirrored pair beside the toy", {left, right, right}, 0, {right}},
      {"a display SDL could not measure", {left, DisplayArea{}}, 0, {}},
      {"no display known for the toy", {left, right}, -1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(areasToCover(c.displays, c.toyDisplay), c.covered) << c.name;
}

}  // namespace
}  // namespace keytoy
