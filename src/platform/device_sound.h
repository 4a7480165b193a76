// The whole life of a sound device behind the program's speaker: opened with the first
// tone, rested after a spell of quiet and woken by the next tone, followed through a
// stall, lost and found again.
//
// A child's sound must never end for good because the device faltered once. A device
// that stands still counts as stalled (sound_clock.h): the program goes on at its pace,
// and the device is watched; once it moves again, its stream is put back on the
// program's timeline and takes the records that have not ended. A device the system
// reports gone is closed, and the next tone opens one again. A device that was slow to
// start is not rested: its next start would cost the next tune. One line says the sound is
// off and one that it is on again, however the trouble went on in between; a device
// that is slow to start says nothing unless it stays still for longer than a start
// could take.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/sound_clock.h"

namespace keytoy {

class DeviceSound {
 public:
  using MonotonicClock = std::function<uint64_t()>;
  using Say = std::function<void(const std::string&)>;

  // Closed until the first tone, or openNow().
  DeviceSound(AudioDevices& devices, MonotonicClock monotonicClocks, int volumePercent, Say say);
  ~DeviceSound() { close(); }
  DeviceSound(const DeviceSound&) = delete;
  DeviceSound& operator=(const DeviceSound&) = delete;

  // Opens the device before any tone, at the start of the timeline.
  void openNow();

  // The program's clock and sound share this one timeline (sound_clock.h).
  uint64_t now();
  // True once a wait until the deadline may end; the program is then exactly there.
  bool reach(uint64_t deadlineClocks);
  // A wait ended for another reason: the program moves on as far as it may.
  void catchUp();

  void queued(const TimedSoundRecord& record);
  void silenced(uint64_t atClocks);
  // The system reports the device with this number gone.
  void removed(uint32_t deviceId);
  // The number of the device open now; 0 when none is.
  uint32_t openDeviceId() const { return device_ ? device_->id() : 0; }

  // Once in every pass of a wait: hands held-back records over, closes a quiet device
  // to rest, and sees whether a stalled one moves again.
  void look();
  // The monotonic clock at which a wait until the deadline looks again; kNoDeadline when
  // only an event can end it.
  uint64_t nextLookClocks(uint64_t deadlineClocks);

  void close();
  // A device was left open because it did not let go: the process must end without
  // waiting for its thread.
  bool abandoned() const { return abandoned_; }

 private:
  enum class State {
    Closed,   // opens with the next tone
    Playing,  // open, and the timeline follows it
    Stalled,  // open but standing still; the timeline runs on without it
    Missing,  // none opened, or it went away; the next tone tries again, not too often
    Stuck,    // a close did not come back: no device is tried again
  };

  // What a playing device reports; the timeline follows no other.
  DeviceProgress playingProgress() const;
  void open();
  void noteStall();
  void resume();
  uint64_t restDueClocks();
  void offLine(const std::string& reason);
  void onLine();

  AudioDevices& devices_;
  MonotonicClock monotonicClocks_;
  int volumePercent_;
  Say say_;

  State state_ = State::Closed;
  std::unique_ptr<AudioDevice> device_;
  SoundClock sound_{SoundFollows::MonotonicClock, 0};
  // The records that have not ended, in the order queued: a device that opens or moves
  // again part way into a tune takes the rest of it.
  std::deque<TimedSoundRecord> unfinished_;
  uint64_t busyUntilClocks_ = 0;  // where the last record queued ends
  // The device's rendering when it opened, and when it was found standing still: one
  // that stood still before it had played a few buffers is starting slowly.
  uint64_t openedRenderedClocks_ = 0;
  bool movedSinceOpen_ = false;  // it has started
  // A device that was slow to start is slow at every start, and a start costs the tune
  // it opens for: it is kept open to the end of the run, never rested.
  bool slowToStart_ = false;
  uint64_t stalledRenderedClocks_ = 0;
  uint64_t openedAtClocks_ = 0;  // monotonic
  bool retryAtOnce_ = true;      // a device that went away is tried with the next tone
  uint64_t lastTryClocks_ = 0;   // monotonic
  bool saidOff_ = false;         // the last line said the sound is off
  bool abandoned_ = false;
};

}  // namespace keytoy
