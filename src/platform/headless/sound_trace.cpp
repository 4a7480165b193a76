#include "platform/headless/sound_trace.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>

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
  // Each event reaches the renderer the lead the desktop gives it before its time.
  const uint64_t leadSamples = SpeakerRenderer::kLeadClocks * sampleRateHz / kTimerHz;
  uint64_t count = (endClocks * sampleRateHz + kTimerHz - 1) / kTimerHz;
  if (count > kMaxWavSamples) {
    problem = path + " holds only the first " +
              std::to_string(kMaxWavSamples / sampleRateHz / 3600) + " hours of the run";
    count = kMaxWavSamples;
  }
  WavWriter writer;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || !writer.open(fd, sampleRateHz)) {
    problem = "cannot write " + path;
    return false;
  }
  SpeakerRenderer renderer(sampleRateHz);
  std::vector<int16_t> piece(kPieceSamples);
  uint64_t done = 0;
  bool written = true;
  auto renderTo = [&](uint64_t end) {
    for (end = std::min(end, count); written && done < end;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceSamples, end - done));
      renderer.render(piece.data(), n);
      written = writer.write(piece.data(), n);
      done += n;
    }
  };
  // The renderer holds only the few tones the tone player can have unfinished, so the
  // timeline goes to it in step with the rendering, as it would to the audio callback,
  // and in arrival order. An event is due at its own time or at any later event's,
  // whichever comes first: a record still pending when a silence comes must reach the
  // renderer before the silence that drops it.
  std::vector<uint64_t> dueClocks(events_.size());
  uint64_t earliest = UINT64_MAX;
  for (size_t i = events_.size(); i-- > 0;) {
    const TimelineEvent& event = events_[i];
    const uint64_t at =
        event.silence ? event.atClocks : event.record.startPeriod * kPlayerPeriodClocks;
    earliest = std::min(earliest, at);
    dueClocks[i] = earliest;
  }
  for (size_t i = 0; i < events_.size() && written && done < count; ++i) {
    const uint64_t dueSample = dueClocks[i] * sampleRateHz / kTimerHz;
    renderTo(dueSample > leadSamples ? dueSample - leadSamples : 0);
    if (events_[i].silence)
      renderer.silence(events_[i].atClocks);
    else
      renderer.add(events_[i].record);
  }
  renderTo(count);
  if (!writer.close()) {
    problem = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace keytoy
