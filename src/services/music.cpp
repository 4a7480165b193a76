#include "services/music.h"

namespace keytoy {

// STUB: replaced by the music string work.
namespace {
MusicState gMusic;
}
MusicState& musicState() { return gMusic; }
void resetMusicState() { gMusic = MusicState{}; }
void playMusic(std::string_view) {}

}  // namespace keytoy
