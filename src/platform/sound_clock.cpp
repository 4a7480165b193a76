#include "platform/sound_clock.h"

#include <algorithm>

namespace keytoy {

namespace {

constexpr uint64_t kStallBuffers = 4;
constexpr uint64_t kShortestStallClocks = kTimerHz / 4;
// Reads further apart than this many stall limits mean that nobody watched the device
// in between (the program waited on the monotonic clock, or the whole process was
// stopped); a position that stood still then has not been seen to stall.
constexpr uint64_t kUnwatchedLimits = 2;

uint64_t saturatingSum(uint64_t a, uint64_t b) {
  return b > kNoDeadline - a ? kNoDeadline : a + b;
}

}  // namespace

SoundClock::SoundClock(bool withDevice, uint64_t stallLimitClocks)
    : stallLimitClocks_(stallLimitClocks), onDevice_(withDevice) {}

uint64_t SoundClock::stallLimitFor(uint64_t bufferClocks) {
  return std::max(kStallBuffers * bufferClocks, kShortestStallClocks);
}

uint64_t SoundClock::read(uint64_t devicePositionClocks, uint64_t monotonicClocks) {
  if (onDevice_) {
    bool unwatched =
        watched_ && (monotonicClocks - lastReadClocks_) / kUnwatchedLimits > stallLimitClocks_;
    if (!watched_ || devicePositionClocks != lastPositionClocks_ || unwatched) {
      lastPositionClocks_ = devicePositionClocks;
      stillSinceClocks_ = monotonicClocks;
    } else if (monotonicClocks - stillSinceClocks_ >= stallLimitClocks_) {
      // The timeline goes on as if the device had played on since it stood still.
      leaveDevice(lastPositionClocks_, stillSinceClocks_);
      stalled_ = true;
    }
    watched_ = true;
    lastReadClocks_ = monotonicClocks;
  }
  uint64_t now = onDevice_ ? devicePositionClocks : monotonicTimeline(monotonicClocks);
  // The timeline never goes back, whatever a device reports.
  lastNowClocks_ = std::max(lastNowClocks_, now);
  return lastNowClocks_;
}

void SoundClock::deviceGone(uint64_t devicePositionClocks, uint64_t monotonicClocks) {
  if (onDevice_) leaveDevice(std::max(devicePositionClocks, lastNowClocks_), monotonicClocks);
}

bool SoundClock::takeStall() {
  bool stalled = stalled_;
  stalled_ = false;
  return stalled;
}

uint64_t SoundClock::nextLookClocks(uint64_t soundDeadlineClocks, uint64_t monotonicClocks) const {
  if (soundDeadlineClocks == kNoDeadline) return kNoDeadline;
  uint64_t look = monotonicClocks;
  if (soundDeadlineClocks > lastNowClocks_)
    look = saturatingSum(look, soundDeadlineClocks - lastNowClocks_);
  if (onDevice_ && watched_) {
    uint64_t stallAt = saturatingSum(stillSinceClocks_, stallLimitClocks_);
    look = std::min(look, std::max(stallAt, monotonicClocks));
  }
  return look;
}

void SoundClock::leaveDevice(uint64_t fromSoundClocks, uint64_t atMonotonicClocks) {
  onDevice_ = false;
  baseClocks_ = fromSoundClocks;
  baseMonotonicClocks_ = atMonotonicClocks;
}

uint64_t SoundClock::monotonicTimeline(uint64_t monotonicClocks) const {
  return baseClocks_ + (monotonicClocks - std::min(monotonicClocks, baseMonotonicClocks_));
}

}  // namespace keytoy
