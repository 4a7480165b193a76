#include "services/reset.h"

#include "services/keyboard.h"
#include "services/music.h"
#include "services/screen.h"
#include "services/tone_player.h"

namespace keytoy {

void resetServices() {
  resetScreen();
  resetTonePlayer();
  resetMusicState();
  resetKeyboard();
  resetRandom();
}

}  // namespace keytoy
