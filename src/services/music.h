// Music strings: a compact text of notes, rests and settings, turned into records for
// the tone player. The settings last from one string to the next for the whole run.
#pragma once

#include <cstdint>
#include <string_view>

namespace keytoy {

enum class Articulation : uint8_t { Normal, Legato, Staccato };

struct MusicState {
  int tempo = 120;        // quarter notes a minute, 32..255
  int defaultLength = 4;  // 1 is a whole note, 4 a quarter, up to 64
  int octave = 4;         // 0..6
  Articulation articulation = Articulation::Normal;
};

void playMusic(std::string_view text);

}  // namespace keytoy
