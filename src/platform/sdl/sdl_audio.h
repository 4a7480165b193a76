// The speaker on the desktop: an SDL audio device whose callback renders the tone
// player's timeline through the SpeakerRenderer. The program's thread hands records
// and silences over through a lock-free ring; the callback reports how far it has
// rendered and when, from which the program's side works out how far ahead of the
// device it may run (sound_clock.h). SDL-free header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/audio/speaker_renderer.h"
#include "platform/audio_device.h"
#include "platform/host.h"
#include "platform/sdl/sound_handoff.h"

namespace keytoy {

class SdlAudio final : public AudioDevice {
 public:
  static constexpr uint32_t kSampleRateHz = 48000;
  // 512 samples are 10.7 ms: short enough to keep the sound close to the picture, long
  // enough that the device's thread wakes no more than a plain program's does.
  static constexpr uint16_t kWantedBufferSamples = 512;

  // The monotonic clock, in timer clocks, of a time of the steady clock, in nanoseconds
  // since its epoch: the callback reports when it rendered in the latter.
  using SteadyToClocks = std::function<uint64_t(uint64_t steadyNanoseconds)>;

  explicit SdlAudio(SteadyToClocks clocksAtSteady) : clocksAtSteady_(std::move(clocksAtSteady)) {}
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override { close(); }

  // Initialises SDL's audio and starts the device, which plays silence until records
  // come, from the given clock of the sound timeline on. It renders a lead behind the
  // program (sound_clock.h), so its first buffers are the silence before that clock.
  // False with the reason when there is no device.
  bool open(int volumePercent, uint64_t fromClocks, std::string& error);
  void close();

  uint32_t id() const override { return device_; }
  uint64_t bufferClocks() const override { return bufferSamples_ * kTimerHz / kSampleRateHz; }
  void queue(const TimedSoundRecord& record) override;
  void silence(uint64_t atClocks) override;
  // Called from every wait.
  void flush() override;
  DeviceProgress progress() const override;
  void restartAt(uint64_t programClocks) override;

  // Audio thread only: takes the handed-over commands and renders the next samples.
  void renderFromCallback(float* out, size_t count);

 private:
  void send(const SoundCommand& command);
  // The clock of the renderer's timeline of one of the program's, which may lie before
  // the renderer's start.
  int64_t deviceClocksOf(uint64_t programClocks) const {
    return static_cast<int64_t>(programClocks) + offsetClocks_;
  }

  SteadyToClocks clocksAtSteady_;
  SpeakerRenderer renderer_{kSampleRateHz};  // the callback's alone while the device is open
  SoundHandoff handoff_;
  std::deque<SoundCommand> heldBack_;  // commands the full ring had no room for, in order
  ProgressReport progress_;
  uint32_t device_ = 0;
  uint32_t bufferSamples_ = kWantedBufferSamples;
  // The renderer's timeline is the program's this much later, a whole number of
  // periods: at the open, so that a device that opens at the very start of a run can
  // still begin a lead and a buffer before it; less after the device stood still while
  // the program went on.
  int64_t offsetClocks_ = 0;
  bool subsystemUp_ = false;
};

}  // namespace keytoy
