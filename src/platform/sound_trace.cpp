#include "platform/sound_trace.h"

namespace keytoy {

void SoundTrace::queued(const TimedSoundRecord& record) {
  unlogged_.push_back(record);
}

void SoundTrace::silenced(uint64_t atClocks) {
  uint64_t period = atClocks / kPlayerPeriodClocks;
  std::vector<SoundTraceLine> before = takeLinesUpTo(period);
  ready_.insert(ready_.end(), before.begin(), before.end());
  bool active =
      (sounding_ && lastEndPeriod_ * kPlayerPeriodClocks > atClocks) || !unlogged_.empty();
  unlogged_.clear();
  if (active) ready_.push_back({period, "silence"});
  sounding_ = false;
}

std::vector<SoundTraceLine> SoundTrace::takeLinesUpTo(uint64_t period) {
  std::vector<SoundTraceLine> lines;
  lines.swap(ready_);
  for (;;) {
    bool recordDue = !unlogged_.empty() && unlogged_.front().startPeriod <= period;
    // The player goes idle where the last record ends unless the next one starts there.
    bool idleDue = sounding_ && lastEndPeriod_ <= period &&
                   (unlogged_.empty() || unlogged_.front().startPeriod > lastEndPeriod_);
    if (idleDue) {
      lines.push_back({lastEndPeriod_, "silence"});
      sounding_ = false;
      continue;
    }
    if (!recordDue) break;
    const TimedSoundRecord& r = unlogged_.front();
    lines.push_back(
        {r.startPeriod, std::string("sound ") + (r.kind == SoundKind::Tone ? "tone " : "gap ") +
                            std::to_string(r.lengthPeriods) + " " + std::to_string(r.divisor)});
    sounding_ = true;
    lastEndPeriod_ = r.startPeriod + r.lengthPeriods;
    unlogged_.pop_front();
  }
  return lines;
}

}  // namespace keytoy
