#include "platform/sdl/quiet_libraries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace keytoy {
namespace {

TEST(DriversWithoutWayland, ListEveryOtherDriverInSdlsOrder) {
  EXPECT_EQ(driversWithoutWayland({"x11", "wayland", "KMSDRM", "offscreen", "dummy"}),
            "x11,KMSDRM,offscreen,dummy");
  // Without a Wayland driver there is nothing to leave out, and SDL keeps its order.
  EXPECT_EQ(driversWithoutWayland({"x11", "offscreen"}), "");
}

TEST(QuietLibrariesThroughTheEnvironment, SetsWhatIsUnsetAndLeavesTheUsersOwn) {
  struct Case {
    const char* name;
    const char* users;  // null: the user set nothing
    const char* after;
  };
  const Case cases[] = {
      {"EGL_LOG_LEVEL", nullptr, "fatal"},
      {"MESA_LOG_FILE", nullptr, "/dev/null"},
      {"PIPEWIRE_DEBUG", "3", "3"},
      {"SDL_LOGGING", nullptr, "video=critical"},
  };
  for (const Case& c : cases) {
    if (c.users) {
      setenv(c.name, c.users, 1);
    } else {
      unsetenv(c.name);
    }
  }
  quietLibrariesThroughTheEnvironment();
  for (const Case& c : cases) {
    const char* value = std::getenv(c.name);
    EXPECT_EQ(std::string(value ? value : "(unset)"), c.after) << c.name;
    unsetenv(c.name);
  }
}

}  // namespace
}  // namespace keytoy
