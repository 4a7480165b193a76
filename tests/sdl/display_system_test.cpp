#include "platform/sdl/display_system.h"

#include <gtest/gtest.h>

namespace keytoy {
namespace {

// Only SDL's drivers that draw off screen count as unseen: the toy refuses them unless
// they are asked for by name, and takes no one-copy lock on them.
TEST(DisplaySystem, IsDecidedByTheDriverAndOnlyOffScreenDriversGoUnseen) {
  struct Case {
    const char* driver;
    DisplaySystem system;
    bool seen;
  };
  const Case cases[] = {
      {"x11", DisplaySystem::X11, true},
      {"wayland", DisplaySystem::Wayland, true},
      {"offscreen", DisplaySystem::OffScreen, false},
      {"dummy", DisplaySystem::OffScreen, false},
      {"KMSDRM", DisplaySystem::Other, true},
      {nullptr, DisplaySystem::Other, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver ? c.driver : "no driver");
    EXPECT_EQ(displaySystemOfDriver(c.driver), c.system);
    EXPECT_EQ(seen(displaySystemOfDriver(c.driver)), c.seen);
  }
}

}  // namespace
}  // namespace keytoy
