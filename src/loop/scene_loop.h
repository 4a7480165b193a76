// The program's spine: start-up, the endless scene loop and its random choice.
#pragma once

#include <cstdint>

namespace keytoy {

// 1..9 name the scenes; 10, the empty pass after scene 9 picks itself again, names none.
using SceneNumber = int16_t;

// Start-up, then the scene loop; never returns.
void keytoyMain();
void installQuitKey();
[[noreturn]] void sceneLoop();
SceneNumber pickScene();
void runScene(SceneNumber n);

}  // namespace keytoy
