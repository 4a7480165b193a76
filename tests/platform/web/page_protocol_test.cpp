#include "platform/web/page_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/key_script.h"

namespace keytoy {
namespace {

// A key the page gets so long after the run's start falls on the clock that a key script
// gives that time, so that a session traces alike on the page and headless.
TEST(PageProtocol, ThePagesMillisecondsFallOnTheClocksOfAScriptsTimes) {
  struct Case {
    double milliseconds;
    const char* seconds;
  };
  // 250 ms and 750 ms are each exactly half a clock past a whole one: rounded up.
  const Case cases[] = {
      {0, "0"},    {1, "0.001"},      {2.5, "0.0025"},   {250, "0.25"},       {750, "0.75"},
      {1000, "1"}, {12345, "12.345"}, {3600000, "3600"}, {86400000, "86400"},
  };
  for (const Case& c : cases) {
    uint64_t scriptClocks = 0;
    ASSERT_TRUE(parseSecondsToClocks(c.seconds, scriptClocks)) << c.seconds;
    EXPECT_EQ(pageClocksAfter(c.milliseconds), scriptClocks) << c.seconds;
  }
  // The page's clock read a little before the run's start stands at the start.
  EXPECT_EQ(pageClocksAfter(-3.0), 0u);
}

}  // namespace
}  // namespace keytoy
