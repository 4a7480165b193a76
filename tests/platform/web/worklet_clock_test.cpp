#include "platform/web/worklet_clock.h"

#include <gtest/gtest.h>

#include "platform/web/worklet_speaker.h"

namespace keytoy {
namespace {

constexpr uint64_t kMs = kTimerHz / 1000;
// Well into a run, past its first lead.
constexpr uint64_t kNow = 3 * kTimerHz + 777;

// A wait for a deadline that the page's timer ends late leaves the program exactly at
// the deadline, as long as it is no more than the lead late; a program later than that
// is let on to a lead behind the page's clock.
TEST(WorkletClock, AWaitEndsAtItsDeadlineHoweverLateTheTimerWithinTheLead) {
  struct Case {
    const char* what;
    uint64_t lateClocks;
    bool atDeadline;
  };
  const uint64_t lead = workletLeadClocks();
  const Case cases[] = {
      {"on time", 0, true},
      {"a period late", kPlayerPeriodClocks, true},
      {"a busy page's 15 ms late", 15 * kMs, true},
      {"the whole lead late", lead, true},
      {"far too late", lead + 30 * kMs, false},
  };
  for (const Case& c : cases) {
    SoundClock clock = workletSoundClock();
    clock.catchUp(workletProgress(kNow), kNow);
    ASSERT_EQ(clock.now(workletProgress(kNow), kNow), kNow) << c.what;
    const uint64_t deadline = kNow + 10 * kMs;
    const uint64_t woke = deadline + c.lateClocks;
    ASSERT_TRUE(clock.reach(deadline, workletProgress(woke), woke)) << c.what;
    const uint64_t now = clock.now(workletProgress(woke), woke);
    EXPECT_EQ(now, c.atDeadline ? deadline : woke - lead) << c.what;
  }
}

// The program never runs ahead of the page's clock, whose pace the worklet follows, and
// stays on the worklet for good, however long it waits between looks.
TEST(WorkletClock, NeverRunsAheadOfThePageAndNeverCountsTheWorkletStalled) {
  SoundClock clock = workletSoundClock();
  for (uint64_t page = kNow; page < kNow + 60 * kTimerHz; page += kTimerHz) {
    EXPECT_FALSE(clock.reach(page + 1, workletProgress(page), page)) << page;
    EXPECT_TRUE(clock.reach(page, workletProgress(page), page)) << page;
    EXPECT_EQ(clock.now(workletProgress(page), page), page);
  }
  EXPECT_FALSE(clock.takeStall());
  EXPECT_TRUE(clock.onDevice());
  // A key after a long wait for it finds the program at the page's clock.
  const uint64_t key = kNow + 100 * kTimerHz;
  clock.catchUp(workletProgress(key), key);
  EXPECT_EQ(clock.now(workletProgress(key), key), key);
}

// A record the program queues a whole lead late still comes to the worklet ahead of what
// it has rendered, with a few milliseconds to spare for the message on its way.
TEST(WorkletClock, TheLeadStaysInsideTheWorkletsLeastMargin) {
  EXPECT_LE(workletLeadClocks() + 5 * kMs, WorkletSpeaker::kLeastAheadClocks);
}

}  // namespace
}  // namespace keytoy
