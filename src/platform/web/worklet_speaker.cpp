#include "platform/web/worklet_speaker.h"

#include <algorithm>
#include <cmath>

namespace keytoy {

namespace {

constexpr auto kPeriod = static_cast<int64_t>(kPlayerPeriodClocks);

// Division that rounds towards minus infinity, for offsets of either sign.
int64_t floorDivide(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) --quotient;
  return quotient;
}

}  // namespace

int64_t WorkletSpeaker::mappedClocks(uint64_t programClocks) const {
  return static_cast<int64_t>(programClocks) - shiftPeriods_ * kPeriod;
}

int64_t WorkletSpeaker::offsetFromMargin(uint64_t programNowClocks) const {
  return mappedClocks(programNowClocks) -
         static_cast<int64_t>(renderer_.positionClocks() + marginClocks_);
}

void WorkletSpeaker::anchor(uint64_t programNowClocks) {
  uint64_t position = renderer_.positionClocks();
  if (!idle()) renderer_.silence(position);
  lastEndClocks_ = std::min(lastEndClocks_, position);
  // The smallest shift that puts the program's now at least the margin ahead.
  int64_t ahead =
      static_cast<int64_t>(programNowClocks) - static_cast<int64_t>(position + marginClocks_);
  shiftPeriods_ = floorDivide(ahead, kPeriod);
  anchored_ = true;
  anchorWhenIdle_ = false;
  ++report_.anchors;
}

void WorkletSpeaker::add(const TimedSoundRecord& record, uint64_t programNowClocks) {
  ++report_.records;
  if (!anchored_) {
    anchor(programNowClocks);
  } else if (idle()) {
    auto drift = static_cast<uint64_t>(std::llabs(offsetFromMargin(programNowClocks)));
    if (anchorWhenIdle_ || drift > kDriftToleranceClocks) anchor(programNowClocks);
  }
  int64_t start = static_cast<int64_t>(record.startPeriod) - shiftPeriods_;
  int64_t end = start + record.lengthPeriods;
  auto position = static_cast<int64_t>(renderer_.positionClocks());
  if (end * kPeriod <= position) {
    ++report_.dropped;
    return;
  }
  bool wasPlaying = record.startPeriod * kPlayerPeriodClocks <= programNowClocks;
  if (start * kPeriod < position && !wasPlaying) {
    // Sent in time but rendered too late: the margin is too small for this page.
    ++report_.late;
    marginClocks_ = std::min(marginClocks_ + kMarginStepClocks, kMostMarginClocks);
    anchorWhenIdle_ = true;
  }
  // The part of a record before the worklet's first sample was never to be heard.
  start = std::max<int64_t>(start, 0);
  TimedSoundRecord mapped = record;
  mapped.startPeriod = static_cast<uint64_t>(start);
  mapped.lengthPeriods = static_cast<uint16_t>(end - start);
  renderer_.add(mapped);
  lastEndClocks_ = std::max(lastEndClocks_, static_cast<uint64_t>(end * kPeriod));
}

void WorkletSpeaker::silence(uint64_t atClocks) {
  ++report_.silences;
  if (!anchored_) return;
  auto at = static_cast<uint64_t>(std::max<int64_t>(mappedClocks(atClocks), 0));
  renderer_.silence(at);
  lastEndClocks_ = std::min(lastEndClocks_, std::max(at, renderer_.positionClocks()));
}

void WorkletSpeaker::render(float* out, size_t count) {
  renderer_.render(out, count);
  for (size_t i = 0; i < count; ++i) report_.peak = std::max(report_.peak, std::fabs(out[i]));
}

}  // namespace keytoy
