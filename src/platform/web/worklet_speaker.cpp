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

int64_t WorkletSpeaker::ahead(uint64_t programNowClocks) const {
  return mappedClocks(programNowClocks) - static_cast<int64_t>(renderer_.positionClocks());
}

void WorkletSpeaker::anchor(uint64_t programNowClocks) {
  uint64_t position = renderer_.positionClocks();
  if (!idle()) renderer_.silence(position);
  lastEndClocks_ = std::min(lastEndClocks_, position);
  // The smallest shift that puts the program's now at least the margin ahead.
  int64_t beyondMargin =
      static_cast<int64_t>(programNowClocks) - static_cast<int64_t>(position + kMarginClocks);
  shiftPeriods_ = floorDivide(beyondMargin, kPeriod);
  anchored_ = true;
  ++report_.anchors;
}

void WorkletSpeaker::add(const TimedSoundRecord& record, uint64_t programNowClocks) {
  ++report_.records;
  if (!anchored_) {
    anchor(programNowClocks);
  } else if (idle()) {
    int64_t now = ahead(programNowClocks);
    if (now < static_cast<int64_t>(kLeastAheadClocks) ||
        now > static_cast<int64_t>(kMostAheadClocks))
      anchor(programNowClocks);
  }
  int64_t start = static_cast<int64_t>(record.startPeriod) - shiftPeriods_;
  int64_t end = start + record.lengthPeriods;
  if (end * kPeriod <= static_cast<int64_t>(renderer_.positionClocks())) {
    ++report_.dropped;
    return;
  }
  const int64_t lead = start * kPeriod - static_cast<int64_t>(renderer_.positionClocks());
  if (lead < 0) {
    ++report_.late;
  } else {
    report_.leastLeadClocks = std::min(report_.leastLeadClocks, lead);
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
