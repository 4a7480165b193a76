// The headless record of what the speaker did: trace lines in period order as virtual
// time passes, and the whole timeline kept for rendering sound.wav at the end.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"

namespace keytoy {

struct SoundTraceLine {
  uint64_t period;
  std::string text;
};

class SoundTrace {
 public:
  void queued(const TimedSoundRecord& record);
  void silenced(uint64_t atClocks);
  // The lines for everything that has happened up to and including the given period, in
  // order: "sound tone|gap PERIODS DIVISOR" when a record starts sounding, "silence" when
  // the player goes idle or is silenced. Records queued later always start later, so
  // these lines are final.
  std::vector<SoundTraceLine> takeLinesUpTo(uint64_t period);
  // Renders the timeline from time 0 to the end of the run into a WAV file, a piece at
  // a time. A run longer than a WAV file can hold keeps its first hours; false when the
  // file cannot be written, with a one-line reason.
  bool writeWav(const std::string& path, uint64_t endClocks, uint32_t sampleRateHz,
                std::string& problem) const;

 private:
  struct TimelineEvent {
    bool silence = false;
    TimedSoundRecord record;
    uint64_t atClocks = 0;
  };
  std::vector<TimelineEvent> events_;      // everything, in arrival order, for rendering
  std::deque<TimedSoundRecord> unlogged_;  // queued records whose start is not traced yet
  std::vector<SoundTraceLine> ready_;      // silences traced ahead of takeLinesUpTo
  bool sounding_ = false;                  // a traced record may still be sounding
  uint64_t lastEndPeriod_ = 0;             // where the last traced record ends
};

}  // namespace keytoy
