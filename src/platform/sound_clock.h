// The sound timeline of a back end whose speaker is an audio device that renders in
// buffers.
//
// The program's "now" on this timeline moves only in its waits, as it does on virtual
// time: a wait for a point of the timeline ends with the program exactly there, and any
// other wait ends with it where the device lets it be. So the tone player takes every
// decision (the next record in a foreground tune, the place a record gets) at the same
// point as on virtual time, and a buffer that reaches past that point can never make it
// skip a record's last period.
//
// The device renders behind the program by a small, fixed lead: the program may be at
// most the lead, plus the buffer being played out, ahead of what the device has
// rendered. Between two callbacks that point moves on with the monotonic clock, so waits
// end when their time comes, not a buffer later; when a callback is late it stands still
// until the device moves again. Every record the program queues therefore reaches the
// device before the device renders its first sample, and records sound back to back
// exactly as the program placed them, whatever the buffer's length.
//
// A device that stops calling back without being reported gone would otherwise hold the
// timeline still for ever: a tone would never end, and neither would the wait in which
// the quit key waits for its step boundary. So a device whose rendering stands still,
// while it is watched and the monotonic clock runs on, for longer than the stall limit
// counts as gone: the timeline runs on from there on the monotonic clock, silent.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace keytoy {

// What the audio callback last reported: how far it had rendered, and when.
struct DeviceProgress {
  uint64_t renderedClocks = 0;     // the timeline's clock of the next sample to render
  uint64_t atMonotonicClocks = 0;  // the monotonic clock when the callback rendered it
};

// What a sound timeline follows: a device that plays, or, without one, the monotonic
// clock.
enum class SoundFollows : uint8_t { Device, MonotonicClock };

class SoundClock {
 public:
  // The device renders in buffers of the given length and starts at the given clock of
  // the timeline; a clock without a device runs on from there.
  SoundClock(SoundFollows follows, uint64_t bufferClocks, uint64_t startClocks = 0,
             uint64_t startMonotonicClocks = 0);

  // The limit for a device that moves in buffers of the given length: a few buffers,
  // and never less than a quarter of a second, so that a callback that comes late on a
  // busy machine does not count as a stall.
  static uint64_t stallLimitFor(uint64_t bufferClocks);
  // How far ahead of a callback's report the program may run: a buffer, for the
  // callback that comes before its time, and a few milliseconds for a program that
  // wakes late or draws for a while before it queues its next record.
  static uint64_t leadFor(uint64_t bufferClocks);

  // The program's now: where its last wait left it, and never behind what the device
  // has rendered.
  uint64_t now(const DeviceProgress& device, uint64_t monotonicClocks);
  // For a wait until the deadline: true when the timeline may be there, and then the
  // program's now is the deadline (or stays where it is, if that is later).
  bool reach(uint64_t deadlineClocks, const DeviceProgress& device, uint64_t monotonicClocks);
  // How far the timeline has come: the furthest the program may be now, which a wait
  // in progress has not yet taken it to.
  uint64_t reachableNow(const DeviceProgress& device, uint64_t monotonicClocks) {
    return reachable(device, monotonicClocks);
  }
  // A wait that ended for another reason (a key, a time on the monotonic clock): the
  // program's now moves on as far as the device lets it.
  void catchUp(const DeviceProgress& device, uint64_t monotonicClocks);

  // The device was reported gone, or is closed to rest: the timeline goes on from the
  // furthest the program could have been, on the monotonic clock.
  void deviceGone(const DeviceProgress& device, uint64_t monotonicClocks);
  bool onDevice() const { return onDevice_; }
  // True once, after the look that found the device stalled.
  bool takeStall();

  // For a wait until the timeline reaches the deadline: the monotonic clock at which to
  // look again. The timeline runs at the rate of real time, and a device that stands
  // still is looked at again when it would count as stalled. kNoDeadline for none.
  uint64_t nextLookClocks(uint64_t deadlineClocks, uint64_t monotonicClocks) const;

 private:
  // How far the program may be now, also watching the device for a stall.
  uint64_t reachable(const DeviceProgress& device, uint64_t monotonicClocks);
  // How far ahead of the monotonic clock the earliest recent callback's pace is.
  int64_t anchoredAhead(uint64_t monotonicClocks) const;
  void leaveDevice(uint64_t fromClocks, uint64_t atMonotonicClocks);
  uint64_t monotonicTimeline(uint64_t monotonicClocks) const;

  uint64_t bufferClocks_;
  uint64_t leadClocks_;
  uint64_t stallLimitClocks_;
  bool onDevice_;
  bool stalled_ = false;
  uint64_t programClocks_ = 0;    // the program's now
  uint64_t reachableClocks_ = 0;  // the furthest reachable() has found
  // The pace of the earliest recent callback: how far its report was ahead of the
  // monotonic clock, and when that was seen.
  bool anchored_ = false;
  int64_t deviceAheadClocks_ = 0;
  uint64_t anchorSetClocks_ = 0;
  // The device's rendering as last looked at, and since when it stood there.
  bool watched_ = false;  // a look was made since the device started
  uint64_t lastRenderedClocks_ = 0;
  uint64_t stillSinceClocks_ = 0;
  uint64_t lastLookClocks_ = 0;
  // Off the device: reachable = base + (monotonic - baseMonotonic).
  uint64_t baseClocks_ = 0;
  uint64_t baseMonotonicClocks_ = 0;
};

}  // namespace keytoy
