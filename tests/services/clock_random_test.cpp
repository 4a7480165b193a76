#include <gtest/gtest.h>

#include <vector>

#include "services/keyboard.h"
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
