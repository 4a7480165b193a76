#include "platform/headless/sound_recording.h"

#include <algorithm>

namespace keytoy {

namespace {

// The sound is rendered in pieces of at most this many samples.
constexpr size_t kPieceSamples = 4096;

// The samples before a clock, and the samples up to and including it: whole seconds
// and the rest apart, so that no product overflows however long the run.
uint64_t samplesBefore(uint64_t clocks, uint32_t rateHz) {
  return clocks / kTimerHz * rateHz + clocks % kTimerHz * rateHz / kTimerHz;
}
uint64_t samplesCovering(uint64_t clocks, uint32_t rateHz) {
  return clocks / kTimerHz * rateHz + (clocks % kTimerHz * rateHz + kTimerHz - 1) / kTimerHz;
}

}  // namespace

SoundRecording::SoundRecording(uint32_t sampleRateHz, int volumePercent)
    : renderer_(sampleRateHz), piece_(kPieceSamples) {
  renderer_.setVolumePercent(volumePercent);
}

bool SoundRecording::open(int fd) {
  failed_ = !writer_.open(fd, renderer_.sampleRateHz());
  return !failed_;
}

void SoundRecording::silenced(uint64_t atClocks) {
  // The records queued before the silence go first, so that it cuts the one sounding
  // and drops the rest as it does on the speaker.
  for (const TimedSoundRecord& record : waiting_) renderer_.add(record);
  waiting_.clear();
  renderer_.silence(atClocks);
}

bool SoundRecording::reached(uint64_t nowClocks) {
  // The renderer is shown the timeline its lead ahead of the render, as the desktop's
  // audio callback is: everything the tone player does from now on starts now or later.
  if (failed_ || nowClocks < SpeakerRenderer::kLeadClocks) return !failed_;
  uint64_t final =
      samplesBefore(nowClocks - SpeakerRenderer::kLeadClocks, renderer_.sampleRateHz());
  // Whole pieces only, so that short waits do not write in dribs; the end of the run
  // writes the rest.
  uint64_t rendered = renderer_.renderedSamples();
  if (final < rendered + kPieceSamples) return true;
  return renderTo(final - (final - rendered) % kPieceSamples);
}

bool SoundRecording::finish(uint64_t endClocks) {
  if (!failed_) renderTo(samplesCovering(endClocks, renderer_.sampleRateHz()));
  return writer_.close();
}

bool SoundRecording::renderTo(uint64_t sampleCount) {
  while (!failed_ && renderer_.renderedSamples() < sampleCount) {
    const uint64_t rendered = renderer_.renderedSamples();
    while (!waiting_.empty() && renderer_.dueSample(waiting_.front()) <= rendered) {
      renderer_.add(waiting_.front());
      waiting_.pop_front();
    }
    uint64_t stop = std::min<uint64_t>(sampleCount, rendered + kPieceSamples);
    if (!waiting_.empty()) stop = std::min(stop, renderer_.dueSample(waiting_.front()));
    const auto n = static_cast<size_t>(stop - rendered);
    renderer_.render(piece_.data(), n);
    failed_ = !writer_.write(piece_.data(), n);
  }
  return !failed_;
}

}  // namespace keytoy
