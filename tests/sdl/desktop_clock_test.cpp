#include "platform/sdl/desktop_clock.h"

#include <gtest/gtest.h>

#include <initializer_list>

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

TEST(DesktopClock, StartedClockCountsHundredthsAndWrapsAtMidnight) {
  EXPECT_EQ(centisecondsAfter(0, 0), 0u);
  EXPECT_EQ(centisecondsAfter(4320000, kTimerHz), 4320100u);
  EXPECT_EQ(centisecondsAfter(100, 11931), 100u);  // 9.9993 ms: not yet a hundredth
  EXPECT_EQ(centisecondsAfter(100, 11932), 101u);
  EXPECT_EQ(centisecondsAfter(kCentisecondsPerDay - 1, 11932), 0u);
  EXPECT_EQ(centisecondsAfter(kCentisecondsPerDay - 1, 2 * 11932), 1u);
}

TEST(DesktopClock, NextStepIsTheFirstClockOfTheNextHundredth) {
  for (uint64_t clocks :
       std::initializer_list<uint64_t>{0, 1, 11931, 11932, 11933, kTimerHz - 1, 123456789}) {
    uint64_t next = nextCentisecondStepClocks(clocks);
    EXPECT_GT(next, clocks);
    EXPECT_EQ(centisecondsAfter(0, next), centisecondsAfter(0, clocks) + 1) << clocks;
    EXPECT_EQ(centisecondsAfter(0, next - 1), centisecondsAfter(0, clocks)) << clocks;
  }
}

TEST(DesktopClock, StartedClockBeginsAtItsStartValue) {
  DesktopClock clock(8639999u);
  uint32_t shown = clock.timeOfDayCentiseconds();
  // Midnight may pass within this test, which then sees 0.
  EXPECT_TRUE(shown == 8639999u || shown == 0u) << shown;
  EXPECT_GT(clock.nextClockStepClocks(), 0u);
}

}  // namespace
}  // namespace keytoy
