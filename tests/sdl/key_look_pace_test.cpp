#include "platform/sdl/key_look_pace.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"

namespace keytoy {
namespace {

// Outside waits, a busy stretch of the program sees keys (the quit key among them) only
// at the host's looks; the looks come no more often than a trip to the display server
// is worth, but never so seldom that a press waits for them.
TEST(KeyLookPace, LooksAtTheKeyboardAMillisecondAfterTheLastLookButNotSooner) {
  constexpr uint64_t kMillisecondClocks = kTimerHz / 1000;
  KeyLookPace pace;
  uint64_t nowClocks = 3 * kTimerHz;
  ASSERT_TRUE(pace.due(nowClocks));
  pace.looked(nowClocks);
  for (int look = 0; look < 5; ++look) {
    SCOPED_TRACE("look " + std::to_string(look));
    EXPECT_FALSE(pace.due(nowClocks)) << "every step boundary goes to the server";
    EXPECT_FALSE(pace.due(nowClocks + kMillisecondClocks / 2));
    nowClocks += kMillisecondClocks;
    EXPECT_TRUE(pace.due(nowClocks)) << "a press waits longer than a millisecond to be seen";
    pace.looked(nowClocks);
  }
}

}  // namespace
}  // namespace keytoy
