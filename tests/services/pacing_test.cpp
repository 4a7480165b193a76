#include "services/pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/keyboard.h"
#include "services/machine.h"
#include "support/fake_host.h"

namespace keytoy {
namespace {

constexpr uint8_t kScanA = 0x1E;

TEST(PauseFor, LastsItsLengthAcrossMidnightAndThrowsAwayKeys) {
  struct Case {
    uint32_t startCentiseconds;
    const char* what;
  };
  const Case cases[] = {
      {4320000, "at noon"},
      {8639990, "a tenth of a second before midnight"},
      {8639999, "one hundredth before midnight"},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    fake.clockStartCentiseconds = c.startCentiseconds;
    fake.pressAt(secondsToClocks(0.25), kScanA);  // during the pause: lost
    uint64_t returnedAt = 0;
    std::string key = "unset";
    runOnFakeHost(fake, [&] {
      pauseFor(0.5f);
      returnedAt = host().nowClocks();
      key = readKey();
    });
    // The pause ends at the first clock step at which half a second has passed, give
    // or take the single-precision rounding of the readings.
    EXPECT_GE(returnedAt, secondsToClocks(0.49)) << c.what;
    EXPECT_LE(returnedAt, secondsToClocks(0.52)) << c.what;
    EXPECT_EQ(key, "") << c.what;
  }
}

TEST(PauseFor, EndsAtTheFirstReadingThatIsItsLengthOrMore) {
  // From noon the readings are exact singles, so at 50 hundredths the difference is
  // exactly 0.5: that reading ends the pause, at the clock where the 50th hundredth
  // begins (1193182 / 2 clocks). A pause of 0.51 needs one more hundredth.
  struct Case {
    float seconds;
    uint64_t endsAtClocks;
  };
  for (Case c : {Case{0.5f, 596591}, Case{0.51f, 608523}}) {
    FakeHost fake;
    fake.clockStartCentiseconds = 4320000;
    uint64_t returnedAt = 0;
    runOnFakeHost(fake, [&] {
      pauseFor(c.seconds);
      returnedAt = host().nowClocks();
    });
    EXPECT_EQ(returnedAt, c.endsAtClocks) << c.seconds;
  }
}

// A pause sleeps once, until the step at which it ends, rather than waking at every
// step of the clock; a key that comes meanwhile wakes it, and it sleeps on to the end.
TEST(PauseFor, SleepsUntilTheStepThatEndsIt) {
  FakeHost fake;
  fake.clockStartCentiseconds = 4320000;
  fake.pressAt(secondsToClocks(0.25), kScanA);
  runOnFakeHost(fake, [] { pauseFor(0.5f); });
  EXPECT_EQ(fake.waitDeadlines, (std::vector<uint64_t>{596591, 596591}));
}

TEST(PauseFor, KeysAfterItsLastFlushReachTheNextRead) {
  FakeHost fake;
  fake.clockStartCentiseconds = 4320000;
  fake.pressAt(secondsToClocks(0.6), kScanA);
  uint64_t returnedAt = 0;
  runOnFakeHost(fake, [&] {
    pauseFor(0.5f);
    waitForKey();
    returnedAt = host().nowClocks();
  });
  EXPECT_EQ(returnedAt, secondsToClocks(0.6));
}

}  // namespace
}  // namespace keytoy
