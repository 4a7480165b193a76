#include "platform/device_sound.h"

#include <algorithm>

namespace keytoy {

namespace {

// After this long with nothing to play the device is closed, so that the toy costs no
// wake-ups while it waits for a key; the next tone opens it again.
constexpr uint64_t kRestAfterClocks = 3 * kTimerHz;
// Opening a missing device costs up to a tenth of a second on the program's thread, so
// a tone tries again no sooner than this after the last try.
constexpr uint64_t kRetryAfterClocks = 3 * kTimerHz;
// A device that has not moved since it opened is starting, as some sound servers take
// a second or two to; it is called off only when it stays still this long.
constexpr uint64_t kSlowStartLimitClocks = 3 * kTimerHz;
// A device that has rendered this many buffers since it opened has started: a sound
// server's first stream takes two or three and then holds the rest back.
constexpr uint64_t kStartedBuffers = 8;
// How often a wait looks whether a stalled device moves again: what it plays after it
// moves is lost until then.
constexpr uint64_t kStalledLookClocks = kTimerHz / 10;

// The monotonic clock may start again from 0 when the run starts, after a device opened
// for the window.
uint64_t since(uint64_t thenClocks, uint64_t nowClocks) {
  return nowClocks > thenClocks ? nowClocks - thenClocks : 0;
}

uint64_t endClocks(const TimedSoundRecord& record) {
  return (record.startPeriod + record.lengthPeriods) * kPlayerPeriodClocks;
}

}  // namespace

DeviceSound::DeviceSound(AudioDevices& devices, MonotonicClock monotonicClocks, int volumePercent,
                         Say say)
    : devices_(devices),
      monotonicClocks_(std::move(monotonicClocks)),
      volumePercent_(volumePercent),
      say_(std::move(say)) {}

void DeviceSound::openNow() {
  if (state_ == State::Closed) open();
}

DeviceProgress DeviceSound::playingProgress() const {
  return state_ == State::Playing ? device_->progress() : DeviceProgress{};
}

uint64_t DeviceSound::now() {
  const uint64_t soundNow = sound_.now(playingProgress(), monotonicClocks_());
  noteStall();
  return soundNow;
}

bool DeviceSound::reach(uint64_t deadlineClocks) {
  const bool reached = sound_.reach(deadlineClocks, playingProgress(), monotonicClocks_());
  noteStall();
  return reached;
}

void DeviceSound::catchUp() {
  sound_.catchUp(playingProgress(), monotonicClocks_());
  noteStall();
}

void DeviceSound::queued(const TimedSoundRecord& record) {
  const uint64_t soundNow = now();
  unfinished_.erase(
      std::remove_if(unfinished_.begin(), unfinished_.end(),
                     [soundNow](const TimedSoundRecord& r) { return endClocks(r) <= soundNow; }),
      unfinished_.end());
  unfinished_.push_back(record);
  busyUntilClocks_ = std::max(busyUntilClocks_, endClocks(record));
  switch (state_) {
    case State::Closed:
      open();
      break;
    case State::Missing:
      if (retryAtOnce_ || since(lastTryClocks_, monotonicClocks_()) >= kRetryAfterClocks) open();
      break;
    case State::Playing:
      device_->queue(record);
      break;
    case State::Stalled:
    case State::Stuck:
      break;
  }
}

void DeviceSound::silenced(uint64_t atClocks) {
  busyUntilClocks_ = std::min(busyUntilClocks_, atClocks);
  // What the silence cut off is not to be heard when a device opens or moves again.
  unfinished_.erase(
      std::remove_if(unfinished_.begin(), unfinished_.end(),
                     [atClocks](const TimedSoundRecord& r) { return endClocks(r) > atClocks; }),
      unfinished_.end());
  if (state_ == State::Playing) device_->silence(atClocks);
}

void DeviceSound::removed(uint32_t deviceId) {
  if (!device_ || device_->id() != deviceId) return;
  if (state_ == State::Playing) sound_.deviceGone(device_->progress(), monotonicClocks_());
  const bool closed = devices_.close(std::move(device_));
  abandoned_ |= !closed;
  state_ = closed ? State::Missing : State::Stuck;
  // Another device may have taken its place already, as when headphones are pulled out.
  retryAtOnce_ = true;
  offLine("the sound device went away");
}

void DeviceSound::look() {
  if (state_ == State::Playing) {
    device_->flush();
    if (restDueClocks() > monotonicClocks_()) return;
    // The timeline goes on from where the device stands, on the monotonic clock, until
    // a record wakes the device again.
    sound_.deviceGone(device_->progress(), monotonicClocks_());
    const bool closed = devices_.close(std::move(device_));
    abandoned_ |= !closed;
    state_ = closed ? State::Closed : State::Stuck;
  } else if (state_ == State::Stalled) {
    if (device_->progress().renderedClocks != stalledRenderedClocks_) {
      resume();
    } else if (since(openedAtClocks_, monotonicClocks_()) >= kSlowStartLimitClocks) {
      offLine(movedSinceOpen_ ? "the sound device stopped playing"
                              : "the sound device does not start playing");
    }
  }
}

uint64_t DeviceSound::nextLookClocks(uint64_t deadlineClocks) {
  const uint64_t monotonicNow = monotonicClocks_();
  uint64_t lookAt = sound_.nextLookClocks(deadlineClocks, monotonicNow);
  if (state_ == State::Playing) lookAt = std::min(lookAt, restDueClocks());
  if (state_ == State::Stalled) lookAt = std::min(lookAt, monotonicNow + kStalledLookClocks);
  return lookAt;
}

void DeviceSound::close() {
  if (!device_) return;
  abandoned_ |= !devices_.close(std::move(device_));
  state_ = abandoned_ ? State::Stuck : State::Closed;
}

void DeviceSound::open() {
  lastTryClocks_ = monotonicClocks_();
  retryAtOnce_ = false;
  // The timeline stands still from here until the device plays, so the tone that opens
  // it is heard whole.
  const uint64_t fromClocks = now();
  std::string reason;
  device_ = devices_.open(volumePercent_, fromClocks, reason);
  if (!device_) {
    state_ = State::Missing;
    offLine(reason);
    return;
  }
  state_ = State::Playing;
  openedAtClocks_ = monotonicClocks_();
  sound_ = SoundClock(SoundFollows::Device, device_->bufferClocks(), fromClocks, openedAtClocks_);
  openedRenderedClocks_ = device_->progress().renderedClocks;
  movedSinceOpen_ = false;
  for (const TimedSoundRecord& record : unfinished_)
    if (endClocks(record) > fromClocks) device_->queue(record);
  onLine();
}

void DeviceSound::noteStall() {
  if (!sound_.takeStall()) return;
  state_ = State::Stalled;
  const DeviceProgress device = device_->progress();
  stalledRenderedClocks_ = device.renderedClocks;
  // A starting device may take a buffer or two at once and then stand still for a
  // second; one that has played a few more than that has started.
  movedSinceOpen_ |=
      device.renderedClocks >= openedRenderedClocks_ + kStartedBuffers * device_->bufferClocks();
  // Should the device move again, it plays nothing it had before the stall.
  device_->silence(device.renderedClocks);
  // A device that has played and stopped has stalled; one that never moved may be
  // starting slowly, and gets until the start limit.
  if (movedSinceOpen_) offLine("the sound device stopped playing");
}

void DeviceSound::resume() {
  const uint64_t monotonicNow = monotonicClocks_();
  // Off the device the timeline runs on the monotonic clock; a wait in progress has not
  // taken the program there yet, and will.
  const uint64_t atClocks = sound_.reachableNow(DeviceProgress{}, monotonicNow);
  const uint64_t bufferClocks = device_->bufferClocks();
  device_->restartAt(atClocks);
  sound_ = SoundClock(SoundFollows::Device, bufferClocks, atClocks, monotonicNow);
  state_ = State::Playing;
  slowToStart_ |= !movedSinceOpen_;
  movedSinceOpen_ = true;
  openedRenderedClocks_ = device_->progress().renderedClocks;
  const uint64_t behindClocks = SoundClock::leadFor(bufferClocks) + bufferClocks;
  const uint64_t streamFromClocks = atClocks - std::min(atClocks, behindClocks);
  for (const TimedSoundRecord& record : unfinished_)
    if (endClocks(record) > streamFromClocks) device_->queue(record);
  onLine();
}

uint64_t DeviceSound::restDueClocks() {
  const uint64_t quietUntil = busyUntilClocks_ + kRestAfterClocks;
  const uint64_t soundNow = now();
  if (state_ != State::Playing || slowToStart_) return kNoDeadline;
  // The timeline runs at the rate of real time, so the rest is due this much later.
  return monotonicClocks_() + (quietUntil > soundNow ? quietUntil - soundNow : 0);
}

void DeviceSound::offLine(const std::string& reason) {
  if (saidOff_) return;
  say_("sound is off: " + reason);
  saidOff_ = true;
}

void DeviceSound::onLine() {
  if (!saidOff_) return;
  say_("sound is on again");
  saidOff_ = false;
}

}  // namespace keytoy
