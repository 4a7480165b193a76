// The tone player: square-wave tones and gaps queued as records that a player works off
// one period (2048 timer clocks) at a time while the program runs on. The player's state
// is integer arithmetic on one timeline of records; the host supplies "now" on the sound
// timeline, lets time pass while a call waits for room or in the foreground, and turns
// the records into sound.
//
// Every record gets its start period when it is queued: it follows the record queued
// before it with no gap, or, when the player is idle, starts at the first period boundary
// strictly after the moment it was queued. So at any moment the player's state follows
// from the timeline alone: the sounding record is the one whose periods contain the
// current period, and the pending records are those that start later.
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
// No record lasts longer than this.
constexpr uint32_t kMaxRecordPeriods = 65535;

struct TonePlayer {
  // The timeline: records that have not finished, oldest first, as a ring. The first may
  // be sounding; the others are pending. One more slot than the queue holds, for the
  // sounding record.
  std::array<TimedSoundRecord, kSoundQueueRecords + 1> records{};
  int first = 0;
  int count = 0;
  PlayMode mode = PlayMode::Foreground;
};

// The player's state at a moment given in timer clocks on the sound timeline.
// Drops the records that have finished by then.
void advancePlayer(uint64_t nowClocks);
// The period at which the next record queued at this moment would start.
uint64_t nextStartPeriod(uint64_t nowClocks);

// The services the scenes call. Each ends at a step boundary.
void playTone(int frequency, float durationTicks);
// count times a tone of 0.1 Tick at frequency and one at 32000 Hz, which is inaudible.
void beepRun(int frequency, int count);

// The parts the music strings build on. None of them is a step boundary.
uint16_t toneDivisor(int frequency);  // 37..32767 Hz; anything else gives the silent divisor
// Appends a record of floor(1.5 * units) periods, first waiting for room in the queue.
void queueSound(SoundKind kind, uint32_t units, uint16_t divisor);
void startPlayer();
// The foreground wait: until fewer than two tones are pending and the sounding record
// is in its last period.
void waitWhileBusy();
void setPlayMode(PlayMode mode);
PlayMode playMode();
// The speaker goes silent at once and every queued record is dropped.
void silenceSound();

}  // namespace keytoy
