#include "services/tone_player.h"

#include <algorithm>
#include <cmath>

#include "services/machine.h"
#include "services/run_control.h"
#include "services/screen.h"

namespace keytoy {

namespace {

TonePlayer& state() {
  return machine().tonePlayer;
}

constexpr int kRingSize = kSoundQueueRecords + 1;
// A foreground caller waits while this many tones are pending, or while the sounding
// record has this many periods left, counting the current one. It so stays two records
// ahead of the speaker and never leaves it idle between tones.
constexpr int kBusyPendingTones = 2;
constexpr uint64_t kBusyPeriodsLeft = 2;
// Durations from this many Ticks on are refused: they would round past 16 bits.
constexpr float kMaxDurationTicks = 65535.5f;
constexpr float kMaxUnits = 65535.0f;
// The lowest frequency that sounds; lower ones, other than 0, are refused.
constexpr int kLowestFrequencyHz = 37;
constexpr int kHighestFrequencyHz = 32767;
// The divisor is taken from 1193180, two below the timer's rate. None of the
// program's own pitches comes out differently for it, but a few do (41, 57, 82 and
// 121 Hz, octave 0 E among the notes), so it is kept as the tone service has it.
constexpr int kDivisorDividend = 1193180;
// Each beep of a run is a tone and an inaudible tone of this many Ticks each.
constexpr float kBeepTicks = 0.1f;
constexpr int kInaudibleHz = 32000;

uint64_t periodAt(uint64_t nowClocks) {
  return nowClocks / kPlayerPeriodClocks;
}
uint64_t clocksAt(uint64_t period) {
  return period * kPlayerPeriodClocks;
}
uint64_t endPeriod(const TimedSoundRecord& record) {
  return record.startPeriod + record.lengthPeriods;
}

// The i-th unfinished record, oldest first.
const TimedSoundRecord& recordAt(int i) {
  return state().records[static_cast<size_t>((state().first + i) % kRingSize)];
}

int pendingRecordsAt(uint64_t period) {
  int pending = 0;
  for (int i = 0; i < state().count; ++i) {
    if (recordAt(i).startPeriod > period) ++pending;
  }
  return pending;
}

int pendingTonesAt(uint64_t period) {
  int pending = 0;
  for (int i = 0; i < state().count; ++i) {
    const TimedSoundRecord& record = recordAt(i);
    if (record.startPeriod > period && record.kind == SoundKind::Tone) ++pending;
  }
  return pending;
}

// The periods the sounding record has left, counting the current one; 0 when none is
// sounding.
uint64_t periodsLeftAt(uint64_t period) {
  for (int i = 0; i < state().count; ++i) {
    const TimedSoundRecord& record = recordAt(i);
    if (record.startPeriod <= period && period < endPeriod(record)) {
      return endPeriod(record) - period;
    }
  }
  return 0;
}

bool busyAt(uint64_t period) {
  return pendingTonesAt(period) >= kBusyPendingTones || periodsLeftAt(period) >= kBusyPeriodsLeft;
}

// The first period from `period` on at which the player is not busy. Records follow one
// another with no gap from now on, so it can only be now, the last period of a record,
// or the end of the timeline.
uint64_t firstIdlePeriod(uint64_t period) {
  if (!busyAt(period)) return period;
  for (int i = 0; i < state().count; ++i) {
    uint64_t candidate = std::max(period, endPeriod(recordAt(i)) - 1);
    if (!busyAt(candidate)) return candidate;
  }
  return nextStartPeriod(clocksAt(period));
}

// Waits until fewer than a full queue of records are pending. The queue gets a place
// when its oldest pending record starts to sound.
void waitForRoom() {
  for (;;) {
    uint64_t now = host().soundNowClocks();
    advancePlayer(now);
    uint64_t period = periodAt(now);
    if (pendingRecordsAt(period) < kSoundQueueRecords) return;
    for (int i = 0; i < state().count; ++i) {
      if (recordAt(i).startPeriod > period) {
        waitForSoundUntil(clocksAt(recordAt(i).startPeriod));
        break;
      }
    }
  }
}

// playTone without the step boundary; beepRun runs several of these as one step.
void toneStep(int frequency, float durationTicks, const char* operation) {
  // Like any argument, the frequency must fit 16 bits before the call is made at all.
  if (frequency < INT16_MIN || frequency > INT16_MAX) raiseError(RunError::Overflow, operation);
  if (durationTicks < 0) raiseError(RunError::IllegalFunctionCall, operation);
  if (durationTicks == 0) {
    silenceSound();
    return;
  }
  // Written so that a duration that is not a number is refused too.
  if (!(durationTicks < kMaxDurationTicks)) raiseError(RunError::IllegalFunctionCall, operation);
  float units =
      std::min(std::nearbyint(static_cast<float>(kUnitsPerTick) * durationTicks), kMaxUnits);
  if (units == 0) return;
  if (state().mode == PlayMode::Foreground) waitWhileBusy();
  uint16_t divisor = kSilentDivisor;
  if (frequency != 0) {
    if (frequency < kLowestFrequencyHz) raiseError(RunError::IllegalFunctionCall, operation);
    divisor = toneDivisor(frequency);
  }
  queueSound(SoundKind::Tone, static_cast<uint32_t>(units), divisor);
  startPlayer();
}

}  // namespace

void advancePlayer(uint64_t nowClocks) {
  uint64_t period = periodAt(nowClocks);
  while (state().count > 0 && endPeriod(recordAt(0)) <= period) {
    state().first = (state().first + 1) % kRingSize;
    --state().count;
  }
}

uint64_t nextStartPeriod(uint64_t nowClocks) {
  uint64_t next = periodAt(nowClocks) + 1;
  if (state().count == 0) return next;
  return std::max(next, endPeriod(recordAt(state().count - 1)));
}

void playTone(int frequency, float durationTicks) {
  toneStep(frequency, durationTicks, "playTone");
  pollEvents();
}

void beepRun(int frequency, int count) {
  for (int i = 0; i < count; ++i) {
    toneStep(frequency, kBeepTicks, "beepRun");
    toneStep(kInaudibleHz, kBeepTicks, "beepRun");
  }
  pollEvents();
}

uint16_t toneDivisor(int frequency) {
  if (frequency < kLowestFrequencyHz || frequency > kHighestFrequencyHz) return kSilentDivisor;
  return static_cast<uint16_t>(kDivisorDividend / frequency);
}

void queueSound(SoundKind kind, uint32_t units, uint16_t divisor) {
  uint64_t periods = std::min<uint64_t>(uint64_t{units} * 3 / 2, kMaxRecordPeriods);
  // A record of no periods would never sound; it is not worth a place in the queue.
  if (periods == 0) return;
  waitForRoom();
  TimedSoundRecord record;
  record.startPeriod = nextStartPeriod(host().soundNowClocks());
  record.kind = kind;
  record.lengthPeriods = static_cast<uint16_t>(periods);
  record.divisor = divisor;
  int slot = (state().first + state().count) % kRingSize;
  state().records[static_cast<size_t>(slot)] = record;
  ++state().count;
  host().soundQueued(record, currentPicture());
}

// Every record gets its start period when it is queued, and the host renders it from
// then on, so there is no player to set going: an idle player has in effect already
// been started by the record's start period. Kept so that callers say where the player
// starts, and so that finished records are let go of as early as possible.
void startPlayer() {
  advancePlayer(host().soundNowClocks());
}

void waitWhileBusy() {
  for (;;) {
    uint64_t now = host().soundNowClocks();
    advancePlayer(now);
    uint64_t period = periodAt(now);
    if (!busyAt(period)) return;
    waitForSoundUntil(clocksAt(firstIdlePeriod(period)));
  }
}

void setPlayMode(PlayMode mode) {
  state().mode = mode;
}

PlayMode playMode() {
  return state().mode;
}

void silenceSound() {
  host().soundSilenced(host().soundNowClocks());
  state().first = 0;
  state().count = 0;
}

}  // namespace keytoy
