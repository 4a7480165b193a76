// The full-screen toy on an X desktop of two monitors: SDL sees both, the toy fills the
// one it opens on, and the other is covered so that nothing of the desktop shows there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"
#include "e2e/support/pictures.h"
#include "e2e/support/two_monitors.h"
#include "e2e/support/x_session.h"
#include "platform/host.h"

namespace keytoy {
namespace {

bool sameArea(const WindowArea& a, const WindowArea& b) {
  return a.x == b.x && a.y == b.y && a.widthPixels == b.widthPixels &&
         a.heightPixels == b.heightPixels;
}

std::string describe(const std::vector<WindowArea>& areas) {
  std::string text;
  for (const WindowArea& a : areas)
    text += std::to_string(a.widthPixels) + "x" + std::to_string(a.heightPixels) + "+" +
            std::to_string(a.x) + "+" + std::to_string(a.y) + " ";
  return text.empty() ? "none" : text;
}

// The left monitor, where the toy shows its picture at 4:3 across the whole width.
constexpr OutputArea kLeftOutput{kLeftMonitor.x, kLeftMonitor.y, kLeftMonitor.widthPixels,
                                 kLeftMonitor.heightPixels};

TEST(TwoMonitors, SdlSeesBothTheToyFillsTheFirstAndTheOtherIsCovered) {
  if (std::string missing = XSession::missingForTwoMonitors(); !missing.empty())
    GTEST_SKIP() << missing << " is needed";
  std::unique_ptr<XSession> session = XSession::twoMonitors();
  std::string why;
  ASSERT_TRUE(session->up(why)) << why;

  ProcessResult displays =
      runProcess(KEYTOY_SDL_DISPLAYS, {}, std::nullopt, 20, session->environment());
  ASSERT_EQ(displays.status, 0) << displays.err;
  EXPECT_EQ(displays.out, "0 0 1280 1024\n1280 0 1024 768\n");

  RgbImage face = faceSnap();
  ASSERT_EQ(face.width, kScreenWidth);

  TempDir dir;
  std::unique_ptr<Child> toy =
      session->startToy({"--clock", "12:00:00.00"}, dir.file("stderr"), {"SDL_AUDIODRIVER=dummy"});
  // The toy's window fills the left monitor, where SDL opens it, and has the focus.
  std::vector<WindowArea> areas;
  auto toyWindowOn = [&](const WindowArea& monitor) {
    return std::find_if(areas.begin(), areas.end(),
                        [&](const WindowArea& a) { return sameArea(a, monitor); });
  };
  for (int i = 0; i < 100; ++i) {
    areas = session->toyWindowAreas();
    if (toyWindowOn(kLeftMonitor) != areas.end()) break;
    sleepMs(50);
  }
  auto toyWindow = toyWindowOn(kLeftMonitor);
  ASSERT_NE(toyWindow, areas.end()) << describe(areas) << "; " << readFile(dir.file("stderr"));
  unsigned long toyId = toyWindow->window;
  for (int i = 0; i < 100 && session->activeWindow() != toyId; ++i) sleepMs(50);
  EXPECT_EQ(session->activeWindow(), toyId);
  RgbImage last;
  int wrong = 0;
  EXPECT_TRUE(session->waitForScreen(
      [&](const RgbImage& screen) {
        wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
          for (int x = 0; x < kScreenWidth; ++x)
            wrong += pictureSample(screen, kLeftOutput, x, y) != face.at(x, y);
        return wrong == 0;
      },
      5000, last))
      << wrong << " picture pixels differ";

  // The right monitor shows one plain colour, the whole of it.
  areas = session->toyWindowAreas();
  ASSERT_NE(toyWindowOn(kRightMonitor), areas.end())
      << "the right monitor is not covered (windows: " << describe(areas) << ")";
  RgbImage screen = session->screenshot();
  ASSERT_GE(screen.width, kRightMonitor.x + kRightMonitor.widthPixels);
  uint32_t cover = screen.at(kRightMonitor.x, kRightMonitor.y);
  int other = 0;
  for (int y = kRightMonitor.y; y < kRightMonitor.y + kRightMonitor.heightPixels; ++y)
    for (int x = kRightMonitor.x; x < kRightMonitor.x + kRightMonitor.widthPixels; ++x)
      other += screen.at(x, y) != cover;
  EXPECT_EQ(other, 0) << "pixels of the right monitor differ from its cover's colour";

  // To a dock or a task switcher the cover is one of the toy's windows: the class of the
  // toy's menu entry, and its icon.
  unsigned long coverId = toyWindowOn(kRightMonitor)->window;
  EXPECT_EQ(session->windowClass(coverId).className, "org.keytoy.keytoy");
  EXPECT_EQ(session->windowClass(toyId).className, "org.keytoy.keytoy");
  RgbImage toyIcon = session->windowIcon(toyId), coverIcon = session->windowIcon(coverId);
  EXPECT_GT(toyIcon.width, 0) << "the toy's window has no icon";
  EXPECT_EQ(coverIcon.width, toyIcon.width);
  EXPECT_TRUE(coverIcon.pixels == toyIcon.pixels && coverIcon.alpha == toyIcon.alpha)
      << "the cover's icon is not the toy's";
  EXPECT_TRUE(toy->running());

  // Another program that takes a cover away, however it does it, leaves the monitor
  // covered again within moments: the toy makes the cover afresh where it cannot be
  // shown again.
  for (const char* action : {"windowunmap", "windowminimize", "windowclose"}) {
    SCOPED_TRACE(action);
    // SDL 3 stops handing the toy any event once another program destroys one of its
    // windows on a monitor beside the toy's: the quit key is lost with the rest.
    if (std::string(action) == "windowclose" && sdlIsCompatOverSdl3()) continue;
    coverId = toyWindowOn(kRightMonitor)->window;
    shell("DISPLAY=" + session->display() + " xdotool " + action + " " + std::to_string(coverId) +
          " 2>/dev/null");
    EXPECT_TRUE(eventually(
        [&] {
          areas = session->toyWindowAreas();
          return toyWindowOn(kRightMonitor) != areas.end() &&
                 toyWindowOn(kLeftMonitor) != areas.end();
        },
        3000))
        << "windows: " << describe(areas) << "; " << readFile(dir.file("stderr"));
    ASSERT_TRUE(toy->running()) << readFile(dir.file("stderr"));
  }
  session->keys("ctrl+alt+q");
  int status = -1;
  ASSERT_TRUE(toy->waitForExit(3000, status)) << "Ctrl+Alt+Q did not end the toy";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir.file("stderr")), "");
}

}  // namespace
}  // namespace keytoy
