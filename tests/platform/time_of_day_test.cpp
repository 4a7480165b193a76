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

TEST(TimeOfDay, ReadsExactlyHoursMinutesSecondsAndHundredths) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t centiseconds;
  };
  const Case cases[] = {
      {"00:00:00.00", true, 0},
      {"12:00:41.00", true, 4324100},
      {"23:59:59.99", true, kCentisecondsPerDay - 1},
      {"24:00:00.00", false, 0},  // no hour 24
      {"12:60:00.00", false, 0},
      {"12:00:60.00", false, 0},
      {"1:00:00.00", false, 0},  // every field has two digits
      {"12:00:00.0", false, 0},
      {"12:00:00.000", false, 0},
      {"12:00:00,00", false, 0},
      {"12-00-00.00", false, 0},
      {"+1:00:00.00", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t centiseconds = 7;
    EXPECT_EQ(parseClock(c.text, centiseconds), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(centiseconds, c.centiseconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace keytoy
