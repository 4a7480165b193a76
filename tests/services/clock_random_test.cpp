#include "services/clock_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

using ClockRandomTest = MachineTest;

TEST_F(ClockRandomTest, ClockIsTheNearestSingleToTheTimeOfDay) {
  struct Case {
    uint32_t centiseconds;
    float seconds;  // the literal is the correctly rounded single
  };
  const std::vector<Case> cases = {
      {0, 0.0f},
      {1, 0.01f},
      {4320050, 43200.5f},
      {3723456, 37234.56f},
      {8639999, 86399.99f},
      {8639998, 86399.98f},
      {123457, 1234.57f},
  };
  for (const Case& c : cases) {
    fake_.clockStartCentiseconds = c.centiseconds;
    EXPECT_EQ(readClock(), c.seconds) << c.centiseconds;
  }
  fake_.clockStartCentiseconds = 8639999;
  EXPECT_EQ(readClock(), 86399.9921875f);
}

// Every reading of a day converts to the single nearest to it: no single lies nearer
// the exact value than the one returned.
TEST(ClockConversion, EveryReadingOfADayIsTheNearestSingle) {
  int wrong = 0;
  for (uint32_t c = 0; c < 8640000; ++c) {
    const float seconds = centisecondsToSeconds(c);
    const double exact = static_cast<double>(c) / 100.0;
    // A single times 100 is exact in double, so the distances compare exactly.
    const double error = std::fabs(static_cast<double>(seconds) * 100.0 - c);
    for (float neighbour : {std::nextafter(seconds, 0.0f), std::nextafter(seconds, 1e6f)}) {
      if (std::fabs(static_cast<double>(neighbour) * 100.0 - c) < error) ++wrong;
    }
    if (std::fabs(static_cast<double>(seconds) - exact) > 0.01) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ClockRandomTest, ClockRestartsAtMidnight) {
  fake_.clockStartCentiseconds = 8639999;
  fake_.now = nextClockStep();
  EXPECT_EQ(readClock(), 0.0f);
}

constexpr float kScale = 1.0f / 16777216.0f;

TEST_F(ClockRandomTest, GeneratorVectors) {
  EXPECT_EQ(machine().random.value, 327680u);
  seedRandom(0.0);
  EXPECT_EQ(machine().random.value, 0u);
  EXPECT_EQ(randomUnit(), 12820163 * kScale);
  EXPECT_EQ(randomUnit(), 6000250 * kScale);

  machine().random = RandomState{};
  seedRandom(43200.5);
  EXPECT_EQ(machine().random.value, 0x58F500u);
  EXPECT_EQ(randomUnit(), 13418435 * kScale);
}

TEST_F(ClockRandomTest, SeedKeepsTheLowByte) {
  machine().random.value = 0xABCDEF;
  seedRandom(43200.5);
  EXPECT_EQ(machine().random.value, 0x58F5EFu);
}

}  // namespace
}  // namespace keytoy
