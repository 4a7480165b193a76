// The trace of what the speaker did: trace lines in period order as time passes. Only
// the records whose lines are still to come are kept. The headless back end writes it
// to trace.log; the browser's logs the same lines when asked to.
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
  // The records still to be traced and the lines waiting to be taken.
  size_t keptEvents() const { return unlogged_.size() + ready_.size(); }

 private:
  std::deque<TimedSoundRecord> unlogged_;  // queued records whose start is not traced yet
  std::vector<SoundTraceLine> ready_;      // silences traced ahead of takeLinesUpTo
  bool sounding_ = false;                  // a traced record may still be sounding
  uint64_t lastEndPeriod_ = 0;             // where the last traced record ends
};

}  // namespace keytoy
