#include "platform/headless/sound_trace.h"

#include <algorithm>

#include "platform/audio/speaker_renderer.h"
#include "platform/audio/wav_writer.h"

namespace keytoy {

void SoundTrace::queued(const TimedSoundRecord& record) {
  events_.push_back(TimelineEvent{false, record, 0});
  unlogged_.push_back(record);
}

void SoundTrace::silenced(uint64_t atClocks) {
  events_.push_back(TimelineEvent{true, {}, atClocks});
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

bool SoundTrace::writeWav(const std::string& path, uint64_t endClocks, uint32_t sampleRateHz,
                          std::string& problem) const {
  constexpr size_t kPieceSamples = 1 << 16;
  SpeakerRenderer renderer(sampleRateHz);
  for (const TimelineEvent& event : events_) {
    if (event.silence)
      renderer.silence(event.atClocks);
    else
      renderer.add(event.record);
  }
  uint64_t count = (endClocks * sampleRateHz + kTimerHz - 1) / kTimerHz;
  if (count > kMaxWavSamples) {
    problem = path + " holds only the first " +
              std::to_string(kMaxWavSamples / sampleRateHz / 3600) + " hours of the run";
    count = kMaxWavSamples;
  }
  WavWriter writer;
  if (!writer.open(path, sampleRateHz, count)) {
    problem = "cannot write " + path;
    return false;
  }
  std::vector<int16_t> piece(kPieceSamples);
  for (uint64_t done = 0; done < count;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceSamples, count - done));
    renderer.render(piece.data(), n);
    if (!writer.write(piece.data(), n)) break;
    done += n;
  }
  if (!writer.close()) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace keytoy
