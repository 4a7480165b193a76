#include "platform/time_of_day.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/host.h"

namespace keytoy {
namespace {

TEST(TimeOfDay, StartedClockCountsHundredthsAndWrapsAtMidnight) {
  EXPECT_EQ(centisecondsAfter(0, 0), 0u);
  EXPECT_EQ(centisecondsAfter(4320000, kTimerHz), 4320100u);
  EXPECT_EQ(centisecondsAfter(100, 11931), 100u);  // 9.9993 ms: not yet a hundredth
  EXPECT_EQ(centisecondsAfter(100, 11932), 101u);
  EXPECT_EQ(centisecondsAfter(kCentisecondsPerDay - 1, 11932), 0u);
  EXPECT_EQ(centisecondsAfter(kCentisecondsPerDay - 1, 2 * 11932), 1u);
}

TEST(TimeOfDay, AStepIsTheFirstClockOfItsHundredth) {
  for (uint64_t clocks :
       std::initializer_list<uint64_t>{0, 1, 11931, 11932, 11933, kTimerHz - 1, 123456789}) {
    for (uint32_t steps : {1u, 2u, 50u, 600u}) {
      uint64_t at = centisecondStepClocks(clocks, steps);
      EXPECT_EQ(centisecondsAfter(0, at), centisecondsAfter(0, clocks) + steps) << clocks;
      EXPECT_EQ(centisecondsAfter(0, at - 1), centisecondsAfter(0, clocks) + steps - 1) << clocks;
    }
  }
}

}  // namespace
}  // namespace keytoy
