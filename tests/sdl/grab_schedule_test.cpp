#include "platform/sdl/grab_schedule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"

namespace keytoy {
namespace {

constexpr uint64_t kStartClocks = 5 * kTimerHz;

// The lock holds only with both grabs; one that failed is tried again soon, since the
// program that held it (a launcher, a menu) lets go within moments, while a lock that
// holds is looked at seldom, since every look wakes the toy in its key waits.
TEST(GrabSchedule, HoldsOnlyWithBothGrabsAndTriesAgainSoonOnlyUntilThen) {
  struct Case {
    bool keyboard;
    bool pointer;
    bool held;
  };
  const Case cases[] = {
      {true, true, true},
      {true, false, false},
      {false, true, false},
      {false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keyboard ") + (c.keyboard ? "held" : "failed") + ", pointer " +
                 (c.pointer ? "held" : "failed"));
    GrabSchedule schedule;
    ASSERT_TRUE(schedule.due(kStartClocks));
    ASSERT_EQ(schedule.focusAt(kStartClocks), GrabSchedule::Focus::Keep);
    schedule.grabsFound(kStartClocks, Grabs{.keyboard = c.keyboard, .pointer = c.pointer});
    EXPECT_EQ(schedule.held(), c.held);
    const uint64_t waitClocks = schedule.nextCheckClocks() - kStartClocks;
    if (c.held) {
      EXPECT_GE(waitClocks, kTimerHz) << "a lock that holds is looked at more than once a second";
    } else {
      EXPECT_GT(waitClocks, 0u) << "a failed grab is tried again at once, over and over";
      EXPECT_LE(waitClocks, kTimerHz / 4) << "a failed grab waits long to be tried again";
    }
    EXPECT_FALSE(schedule.due(schedule.nextCheckClocks() - 1));
    EXPECT_TRUE(schedule.due(schedule.nextCheckClocks()));
  }
}

// What events tell of (a loss of focus, a window shown or hidden) is looked at at once,
// however long the next look would otherwise be; the focus is taken back at once too,
// but not again and again as fast as another program takes it away.
TEST(GrabSchedule, TakesTheFocusBackAtOnceButNotOverAndOver) {
  GrabSchedule schedule;
  schedule.grabsFound(kStartClocks, Grabs{.keyboard = true, .pointer = true});
  const uint64_t lostClocks = kStartClocks + kTimerHz / 100;
  ASSERT_FALSE(schedule.due(lostClocks));
  schedule.focusLost();
  ASSERT_TRUE(schedule.due(lostClocks));
  EXPECT_EQ(schedule.focusAt(lostClocks), GrabSchedule::Focus::TakeNow);
  schedule.grabsFound(lostClocks, Grabs{.keyboard = true, .pointer = true});

  // Taken away again a moment later: the look comes at once, the take a little later.
  const uint64_t againClocks = lostClocks + kTimerHz / 1000;
  schedule.focusLost();
  ASSERT_TRUE(schedule.due(againClocks));
  EXPECT_EQ(schedule.focusAt(againClocks), GrabSchedule::Focus::PutOff);
  const uint64_t takeClocks = schedule.nextCheckClocks();
  EXPECT_GT(takeClocks, againClocks);
  EXPECT_LE(takeClocks, lostClocks + kTimerHz / 4);
  EXPECT_EQ(schedule.focusAt(takeClocks), GrabSchedule::Focus::TakeNow);
  // Taken back, nothing more is to be taken.
  schedule.grabsFound(takeClocks, Grabs{.keyboard = true, .pointer = true});
  schedule.checkSoon();
  EXPECT_EQ(schedule.focusAt(takeClocks + kTimerHz), GrabSchedule::Focus::Keep);
}

}  // namespace
}  // namespace keytoy
