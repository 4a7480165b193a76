#include "platform/sdl/quiet_libraries.h"

#include <gtest/gtest.h>

namespace keytoy {
namespace {

TEST(DriversWithoutWayland, ListEveryOtherDriverInSdlsOrder) {
  EXPECT_EQ(driversWithoutWayland({"x11", "wayland", "KMSDRM", "offscreen", "dummy"}),
            "x11,KMSDRM,offscreen,dummy");
  // Without a Wayland driver there is nothing to leave out, and SDL keeps its order.
  EXPECT_EQ(driversWithoutWayland({"x11", "offscreen"}), "");
}

}  // namespace
}  // namespace keytoy
