// The sound timeline of a back end whose speaker is an audio device: the position the
// device has played to while it plays, and the monotonic clock once it is gone. A
// device that stops calling back without being reported gone would otherwise hold the
// timeline still for ever: a tone would never end, and neither would the wait in which
// the quit key waits for its step boundary. So a device whose position stands still,
// while it is watched and the monotonic clock runs on, for longer than the stall limit
// counts as gone: the timeline runs on from there on the monotonic clock, silent.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace keytoy {

class SoundClock {
 public:
  // With a device the timeline is its position; without one it is the monotonic clock.
  SoundClock(bool withDevice, uint64_t stallLimitClocks);

  // The limit for a device that moves in buffers of the given length: a few buffers,
  // and never less than a quarter of a second, so that a callback that comes late on a
  // busy machine does not count as a stall.
  static uint64_t stallLimitFor(uint64_t bufferClocks);

  // The timeline's now, from what the device reports (ignored once it is gone) and the
  // monotonic clock.
  uint64_t read(uint64_t devicePositionClocks, uint64_t monotonicClocks);
  // The device was reported gone: the timeline goes on from where the device stood.
  void deviceGone(uint64_t devicePositionClocks, uint64_t monotonicClocks);
  bool onDevice() const { return onDevice_; }
  // True once, after the read that found the device stalled.
  bool takeStall();

  // For a wait until the timeline reaches the deadline: the monotonic clock at which to
  // look again. The timeline runs at the rate of real time, and a device that stands
  // still is looked at again when it would count as stalled. kNoDeadline for none.
  uint64_t nextLookClocks(uint64_t soundDeadlineClocks, uint64_t monotonicClocks) const;

 private:
  void leaveDevice(uint64_t fromSoundClocks, uint64_t atMonotonicClocks);
  uint64_t monotonicTimeline(uint64_t monotonicClocks) const;

  uint64_t stallLimitClocks_;
  bool onDevice_;
  bool stalled_ = false;
  bool watched_ = false;  // a read was made since the device started
  uint64_t lastPositionClocks_ = 0;
  uint64_t stillSinceClocks_ = 0;  // the monotonic clock when the position was first seen
  uint64_t lastReadClocks_ = 0;
  uint64_t lastNowClocks_ = 0;  // what the last read returned
  // Off the device: now = base + (monotonic - baseMonotonic).
  uint64_t baseClocks_ = 0;
  uint64_t baseMonotonicClocks_ = 0;
};

}  // namespace keytoy
