#include "platform/sound_clock.h"

#include <algorithm>

namespace keytoy {

namespace {

constexpr uint64_t kStallBuffers = 4;
constexpr uint64_t kShortestStallClocks = kTimerHz / 4;
// A program that wakes this late, or draws this long between a wait and its next tone,
// still has its record at the device in time.
constexpr uint64_t kProgramLagClocks = kTimerHz / 200;
// Looks further apart than this many stall limits mean that nobody watched the device
// in between (the program waited on the monotonic clock, or the whole process was
// stopped); a device that rendered nothing new then has not been seen to stall.
constexpr uint64_t kUnwatchedLimits = 2;

// The earliest callback's pace is let go of by one part in this many of the time since:
// a device may run that much slower than the monotonic clock and still be followed
// smoothly.
constexpr uint64_t kAnchorDecay = 1000;

uint64_t saturatingSum(uint64_t a, uint64_t b) {
  return b > kNoDeadline - a ? kNoDeadline : a + b;
}

}  // namespace

SoundClock::SoundClock(SoundFollows follows, uint64_t bufferClocks, uint64_t startClocks,
                       uint64_t startMonotonicClocks)
    : bufferClocks_(bufferClocks),
      leadClocks_(leadFor(bufferClocks)),
      stallLimitClocks_(stallLimitFor(bufferClocks)),
      onDevice_(follows == SoundFollows::Device),
      programClocks_(startClocks),
      reachableClocks_(startClocks),
      baseClocks_(startClocks),
      baseMonotonicClocks_(startMonotonicClocks) {}

uint64_t SoundClock::stallLimitFor(uint64_t bufferClocks) {
  return std::max(kStallBuffers * bufferClocks, kShortestStallClocks);
}

uint64_t SoundClock::leadFor(uint64_t bufferClocks) {
  return bufferClocks + kProgramLagClocks;
}

uint64_t SoundClock::reachable(const DeviceProgress& device, uint64_t monotonicClocks) {
  if (onDevice_) {
    bool unwatched =
        watched_ && (monotonicClocks - lastLookClocks_) / kUnwatchedLimits > stallLimitClocks_;
    if (!watched_ || device.renderedClocks != lastRenderedClocks_ || unwatched) {
      lastRenderedClocks_ = device.renderedClocks;
      stillSinceClocks_ = monotonicClocks;
    } else if (monotonicClocks - stillSinceClocks_ >= stallLimitClocks_) {
      // The timeline goes on as if the device had played on since it stood still.
      leaveDevice(std::min(reachableClocks_, device.renderedClocks + leadClocks_ + bufferClocks_),
                  stillSinceClocks_);
      stalled_ = true;
    }
    watched_ = true;
    lastLookClocks_ = monotonicClocks;
  }
  uint64_t reach = monotonicTimeline(monotonicClocks);
  if (onDevice_) {
    // Between callbacks the device plays out its last buffer at the rate of real time,
    // and past that the next callback has to come first. Callbacks come a little early
    // or late, so the pace is taken from the earliest of the recent ones: the furthest
    // ahead of the monotonic clock a report has been, let go of slowly, so that a device
    // whose rate differs a little from the monotonic clock is still followed.
    const int64_t ahead = static_cast<int64_t>(device.renderedClocks) -
                          static_cast<int64_t>(device.atMonotonicClocks);
    if (!anchored_ || ahead >= anchoredAhead(monotonicClocks)) {
      anchored_ = true;
      deviceAheadClocks_ = ahead;
      anchorSetClocks_ = monotonicClocks;
    }
    const int64_t paced = static_cast<int64_t>(monotonicClocks) + anchoredAhead(monotonicClocks);
    const uint64_t lowest = device.renderedClocks;
    const uint64_t highest = device.renderedClocks + bufferClocks_;
    reach = std::clamp(static_cast<uint64_t>(std::max<int64_t>(paced, 0)), lowest, highest) +
            leadClocks_;
  }
  // The timeline never goes back, whatever a device reports.
  reachableClocks_ = std::max(reachableClocks_, reach);
  return reachableClocks_;
}

int64_t SoundClock::anchoredAhead(uint64_t monotonicClocks) const {
  const uint64_t since = monotonicClocks - std::min(monotonicClocks, anchorSetClocks_);
  return deviceAheadClocks_ - static_cast<int64_t>(since / kAnchorDecay);
}

uint64_t SoundClock::now(const DeviceProgress& device, uint64_t monotonicClocks) {
  reachable(device, monotonicClocks);
  // A program that ran for longer than the lead without waiting is let past what the
  // device has rendered: its next record then starts late, but whole.
  if (onDevice_) programClocks_ = std::max(programClocks_, device.renderedClocks);
  return programClocks_;
}

bool SoundClock::reach(uint64_t deadlineClocks, const DeviceProgress& device,
                       uint64_t monotonicClocks) {
  if (reachable(device, monotonicClocks) < deadlineClocks) return false;
  programClocks_ = std::max(programClocks_, deadlineClocks);
  return true;
}

void SoundClock::catchUp(const DeviceProgress& device, uint64_t monotonicClocks) {
  programClocks_ = std::max(programClocks_, reachable(device, monotonicClocks));
}

void SoundClock::deviceGone(const DeviceProgress& device, uint64_t monotonicClocks) {
  if (onDevice_) leaveDevice(reachable(device, monotonicClocks), monotonicClocks);
}

bool SoundClock::takeStall() {
  bool stalled = stalled_;
  stalled_ = false;
  return stalled;
}

uint64_t SoundClock::nextLookClocks(uint64_t deadlineClocks, uint64_t monotonicClocks) const {
  if (deadlineClocks == kNoDeadline) return kNoDeadline;
  uint64_t look = monotonicClocks;
  if (deadlineClocks > reachableClocks_)
    look = saturatingSum(look, deadlineClocks - reachableClocks_);
  if (onDevice_ && watched_) {
    uint64_t stallAt = saturatingSum(stillSinceClocks_, stallLimitClocks_);
    look = std::min(look, std::max(stallAt, monotonicClocks));
  }
  return look;
}

void SoundClock::leaveDevice(uint64_t fromClocks, uint64_t atMonotonicClocks) {
  onDevice_ = false;
  baseClocks_ = std::max(fromClocks, programClocks_);
  baseMonotonicClocks_ = atMonotonicClocks;
  reachableClocks_ = std::max(reachableClocks_, baseClocks_);
}

uint64_t SoundClock::monotonicTimeline(uint64_t monotonicClocks) const {
  return baseClocks_ + (monotonicClocks - std::min(monotonicClocks, baseMonotonicClocks_));
}

}  // namespace keytoy
