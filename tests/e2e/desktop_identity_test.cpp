// What ties the toy's windows to its menu entry on an X desktop: their class is the
// entry's StartupWMClass, which is the entry's own id, and each carries the entry's icon.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/library_png.h"
#include "e2e/support/x_session.h"

namespace keytoy {
namespace {

constexpr char kMenuEntry[] = KEYTOY_SOURCE_DIR "/packaging/org.keytoy.keytoy.desktop";

// The value of a key of the menu entry's main group; empty when it has none.
std::string menuEntryValue(const std::string& key) {
  std::ifstream entry(kMenuEntry);
  bool mainGroup = false;
  for (std::string line; std::getline(entry, line);) {
    if (!line.empty() && line[0] == '[') mainGroup = line == "[Desktop Entry]";
    if (mainGroup && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

struct IdentityCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

class DesktopIdentity : public XSessionTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(DesktopIdentity, TheWindowHasTheMenuEntrysClassAndIcon) {
  const std::string startupClass = menuEntryValue("StartupWMClass");
  EXPECT_EQ(startupClass, "org.keytoy.keytoy") << "the menu entry's StartupWMClass is not its id";
  RgbImage packagedIcon;
  ASSERT_TRUE(readPngThroughLibpng(KEYTOY_WINDOW_ICON_PNG, packagedIcon)) << KEYTOY_WINDOW_ICON_PNG;

  // A name of the user's own would outrank the toy's; the test's environment has none.
  std::unique_ptr<Child> toy =
      startToy(GetParam().args, "dummy",
               {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS", "SDL_APP_ID"});
  unsigned long window = session_->toyWindow();
  ASSERT_NE(window, 0u) << toyStderr();
  // SDL 2 names the instance after the class, SDL 3 after the program; the class is what
  // docks match.
  EXPECT_EQ(session_->windowClass(window).className, startupClass);

  RgbImage icon = session_->windowIcon(window);
  ASSERT_EQ(icon.width, packagedIcon.width) << "the window has no icon of the packaged icon's size";
  ASSERT_EQ(icon.height, packagedIcon.height);
  int differing = 0;
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    // A see-through pixel's colour is nobody's to see.
    bool same = icon.alpha[i] == packagedIcon.alpha[i] &&
                (icon.alpha[i] == 0 || icon.pixels[i] == packagedIcon.pixels[i]);
    differing += !same;
  }
  EXPECT_EQ(differing, 0) << "pixels of the window's icon differ from the packaged icon's";
  EXPECT_TRUE(toy->running());
}

const IdentityCase kIdentityCases[] = {
    {"FullScreen", {"--clock", "12:00:00.00"}},
    {"InAWindow", {"--window", "--clock", "12:00:00.00"}},
};

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace keytoy
