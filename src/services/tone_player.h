// The tone player: square-wave tones and gaps queued as records that a player works off
// one period (2048 timer clocks) at a time while the program runs on. The model is pure
// integer arithmetic on one timeline of records; the host only supplies "now" and turns
// the records into sound.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace keytoy {

enum class PlayMode : uint8_t { Foreground, Background };

// At most this many records wait behind the sounding one.
constexpr int kSoundQueueRecords = 38;
// Tone durations are in Ticks of 22 units; a unit is 1.5 player periods.
constexpr int kUnitsPerTick = 22;
// The divisor that sounds as silence (66288 Hz): rests, gaps and frequency 0.
constexpr uint16_t kSilentDivisor = 18;

struct TonePlayer {
  // The timeline: records that have not finished, oldest first. The first may be
  // sounding; the others are pending. One more slot than the queue holds, for the
  // sounding record.
  std::array<TimedSoundRecord, kSoundQueueRecords + 1> records{};
  int first = 0;
  int count = 0;
  PlayMode mode = PlayMode::Foreground;
};

TonePlayer& tonePlayer();
void resetTonePlayer();

// The pure model, at a moment given in timer clocks on the sound timeline.
// Drops the records that have finished by then.
void advancePlayer(uint64_t nowClocks);
int pendingRecords(uint64_t nowClocks);  // queued and not yet sounding
int pendingTones(uint64_t nowClocks);
bool playerBusy(uint64_t nowClocks);  // two tones pending, or two periods left
// The period at which the next record queued at this moment would start.
uint64_t nextStartPeriod(uint64_t nowClocks);

// The services.
void playTone(int frequency, float durationTicks);
void beepRun(int frequency, int count);
uint16_t toneDivisor(int frequency);  // 37..32767 Hz; 0 gives the silent divisor
void queueSound(SoundKind kind, uint32_t units, uint16_t divisor);
void startPlayer();
void waitWhileBusy();
void setPlayMode(PlayMode mode);
// The speaker goes silent at once and every queued record is dropped.
void silenceSound();

}  // namespace keytoy
