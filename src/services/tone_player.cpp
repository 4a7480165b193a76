#include "services/tone_player.h"

namespace keytoy {

// STUB: replaced by the tone player work.
namespace {
TonePlayer gTonePlayer;
}
TonePlayer& tonePlayer() { return gTonePlayer; }
void resetTonePlayer() { gTonePlayer = TonePlayer{}; }
void advancePlayer(uint64_t) {}
int pendingRecords(uint64_t) { return 0; }
int pendingTones(uint64_t) { return 0; }
bool playerBusy(uint64_t) { return false; }
uint64_t nextStartPeriod(uint64_t) { return 0; }
void playTone(int, float) {}
void beepRun(int, int) {}
uint16_t toneDivisor(int) { return 18; }
void queueSound(SoundKind, uint32_t, uint16_t) {}
void startPlayer() {}
void waitWhileBusy() {}
void setPlayMode(PlayMode mode) { gTonePlayer.mode = mode; }
void silenceSound() {}

}  // namespace keytoy
