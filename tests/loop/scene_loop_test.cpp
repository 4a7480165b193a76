#include "loop/scene_loop.h"

#include <gtest/gtest.h>

#include "services/keyboard.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace keytoy {
namespace {

constexpr SceneNumber kNoScene = 10;  // the empty pass after scene 9 picks itself again

constexpr uint32_t kMultiplier = 16598013;
constexpr uint32_t kIncrement = 12820163;
constexpr uint32_t kModulusMask = 0xFFFFFF;

// Sets the random state so that the next randomUnit() returns k / 2^24.
void setNextRandom(uint32_t k) {
  uint32_t inverse = kMultiplier;  // Newton's iteration for the inverse of an odd number
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;
  machine().random.value = ((k - kIncrement) * inverse) & kModulusMask;
}

using SceneLoopTest = MachineTest;

TEST_F(SceneLoopTest, PickSceneSpreadsOverNineAndPushesARepeatOn) {
  struct Case {
    SceneNumber last;
    uint32_t k;
    SceneNumber expected;
  };
  const Case cases[] = {
      {0, 0, 1},
      {0, 0xFFFFFF, 9},
      {0, 1864135, 1},          // just below 1/9 of the range: still scene 1
      {0, 1864136, 2},          // 1/9 of the range, rounded up: scene 2
      {3, 3728271, 4},          // picks 3 again, pushed on to 4
      {9, 0xFFFFFF, kNoScene},  // picks 9 after 9: the empty pass
      {kNoScene, 0xFFFFFF, 9},  // after the empty pass every scene may come
      {8, 0xFFFFFF, 9},
  };
  for (const Case& c : cases) {
    machine().sceneLoop.lastScene = c.last;
    setNextRandom(c.k);
    EXPECT_EQ(pickScene(), c.expected) << "last " << c.last << " k " << c.k;
    EXPECT_EQ(machine().sceneLoop.lastScene, c.expected);
  }
}

TEST_F(SceneLoopTest, PickSceneNeverRepeatsAndReachesEveryScene) {
  int seen[11] = {};
  SceneNumber previous = 0;
  for (int i = 0; i < 20000; ++i) {
    SceneNumber n = pickScene();
    ASSERT_NE(n, previous);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 10);
    ++seen[n];
    previous = n;
  }
  for (int n = 1; n <= 10; ++n) EXPECT_GT(seen[n], 0) << n;
}

}  // namespace
}  // namespace keytoy
