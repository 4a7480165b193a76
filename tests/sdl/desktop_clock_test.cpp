#include "platform/sdl/desktop_clock.h"

#include <gtest/gtest.h>

#include "platform/host.h"

namespace keytoy {
namespace {

TEST(DesktopClock, ConvertsExactlyAndWithoutOverflow) {
  EXPECT_EQ(clocksFromNanoseconds(0), 0u);
  EXPECT_EQ(clocksFromNanoseconds(1000000000), kTimerHz);
  EXPECT_EQ(clocksFromNanoseconds(999999999), kTimerHz - 1);
  EXPECT_EQ(clocksFromNanoseconds(838), 0u);  // one clock is 838.1 ns
  EXPECT_EQ(clocksFromNanoseconds(839), 1u);
  // A hundred years of nanoseconds would overflow a plain product.
  constexpr uint64_t kCenturySeconds = 100ull * 365 * 86400;
  EXPECT_EQ(clocksFromNanoseconds(kCenturySeconds * 1000000000), kCenturySeconds * kTimerHz);
}

TEST(DesktopClock, WaitMillisecondsRoundUp) {
  EXPECT_EQ(millisecondsCovering(0), 0);
  EXPECT_EQ(millisecondsCovering(1), 1);
  EXPECT_EQ(millisecondsCovering(kTimerHz), 1000);
  EXPECT_EQ(millisecondsCovering(kTimerHz + 1), 1001);
  EXPECT_EQ(millisecondsCovering(kNoDeadline), INT32_MAX);
}

TEST(DesktopClock, StartedClockBeginsAtItsStartValueAndRunsOnTheRunsTimeline) {
  DesktopClock clock(8639999u);
  EXPECT_EQ(clock.timeOfDayAt(0), 8639999u);
  // A hundredth later it is midnight, and a second later a second past it.
  EXPECT_EQ(clock.timeOfDayAt(clock.clockStepAt(0, 1)), 0u);
  EXPECT_EQ(clock.timeOfDayAt(clock.clockStepAt(0, 101)), 100u);
  EXPECT_GT(clock.clockStepAt(5 * kTimerHz, 1), 5 * kTimerHz);
}

}  // namespace
}  // namespace keytoy
