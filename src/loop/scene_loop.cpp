#include "loop/scene_loop.h"

#include <cmath>

#include "platform/scan_codes.h"
#include "scenes/scenes.h"
#include "services/clock_random.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/pacing.h"
#include "services/run_control.h"

namespace keytoy {

namespace {
constexpr int kQuitTrap = 16;
constexpr int kQuitFlags = kFlagCtrl | kFlagAlt;

struct SceneEntry {
  void (*play)();
  const char* name;
};
// Indexed by SceneNumber - 1.
constexpr SceneEntry kScenes[] = {
    {BoxesScene, "BoxesScene"},
    {GrowingDiscsScene, "GrowingDiscsScene"},
    {ZigzagScene, "ZigzagScene"},
    {TriangleScene, "TriangleScene"},
    {RedFaceScene, "RedFaceScene"},
    {BlinkingFaceScene, "BlinkingFaceScene"},
    {SlidingBoxScene, "SlidingBoxScene"},
    {FourBallsScene, "FourBallsScene"},
    {StarScene, "StarScene"},
};
constexpr SceneNumber kSceneCount = 9;
}  // namespace

void installQuitKey() {
  defineKeyTrap(kQuitTrap, kQuitFlags, kScanQ);
  bindKeyTrap(kQuitTrap, endProgram);
  enableKeyTrap(kQuitTrap);
}

void keytoyMain() {
  setCurrentProcedure("main");
  installQuitKey();
  seedRandom(static_cast<double>(readClock()));
  machine().sceneLoop.lastScene = 0;
  pollEvents();
  sceneLoop();
}

void sceneLoop() {
  for (;;) {
    SceneNumber n = pickScene();
    pollEvents();
    if (n >= 1 && n <= kSceneCount) {
      flushKeyboard();
      runScene(n);
      pollEvents();
    }
    waitForKey();
  }
}

SceneNumber pickScene() {
  // floor(randomUnit() * 9 + 1) with no intermediate rounding: randomUnit() is k / 2^24,
  // so the exact product is 9k / 2^24, which double precision holds exactly.
  double exact = static_cast<double>(randomUnit()) * 9.0 + 1.0;
  auto n = static_cast<SceneNumber>(std::floor(exact));
  // A repeat is pushed to the next number; after scene 9 that is the empty pass.
  if (n == machine().sceneLoop.lastScene) n = static_cast<SceneNumber>(n + 1);
  machine().sceneLoop.lastScene = n;
  return n;
}

void runScene(SceneNumber n) {
  if (n < 1 || n > kSceneCount) return;
  const SceneEntry& scene = kScenes[n - 1];
  setCurrentProcedure(scene.name);
  scene.play();
  setCurrentProcedure("sceneLoop");
}

}  // namespace keytoy
