// The speaker on the desktop: an SDL audio device whose callback renders the tone
// player's timeline through the SpeakerRenderer. The program's thread hands records
// and silences over through a lock-free ring; the callback reports how far it has
// rendered and when, from which the program's side works out how far ahead of the
// device it may run (sound_clock.h). SDL-free header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/audio/speaker_renderer.h"
#include "platform/host.h"
#include "platform/sdl/sound_handoff.h"

namespace keytoy {

class SdlAudio {
 public:
  static constexpr uint32_t kSampleRateHz = 48000;
  // 512 samples are 10.7 ms: short enough to keep the sound close to the picture, long
  // enough that the device's thread wakes no more than a plain program's does.
  static constexpr uint16_t kWantedBufferSamples = 512;

  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { close(); }

  // Initialises SDL's audio and starts the device, which plays silence until records
  // come, from the given clock of the sound timeline on. It renders a lead behind the
  // program (sound_clock.h), so its first buffers are the silence before that clock.
  // False with the reason when there is no device.
  bool open(int volumePercent, uint64_t fromClocks, std::string& error);
  void close();
  uint32_t deviceId() const { return device_; }

  // Program's thread. Never blocks.
  void queue(const TimedSoundRecord& record);
  void silence(uint64_t atClocks) {
    send({SoundCommand::Kind::Silence, {}, atClocks + delayClocks_});
  }
  // Hands over what a full ring held back; called from every wait.
  void flush();

  // How far the callback has rendered, in timer clocks of the sound timeline, and the
  // steady clock's time since its epoch, in nanoseconds, when it got there.
  void progress(uint64_t& renderedClocks, uint64_t& atSteadyNanoseconds) const;
  // The length of one device buffer: the step in which the rendering moves on.
  uint64_t bufferClocks() const { return bufferSamples_ * kTimerHz / kSampleRateHz; }

  // Audio thread only: takes the handed-over commands and renders the next samples.
  void renderFromCallback(float* out, size_t count);

 private:
  void send(const SoundCommand& command);

  SpeakerRenderer renderer_{kSampleRateHz};  // the callback's alone while the device is open
  SoundHandoff handoff_;
  std::deque<SoundCommand> heldBack_;  // commands the full ring had no room for, in order
  ProgressReport progress_;
  uint32_t device_ = 0;
  uint32_t bufferSamples_ = kWantedBufferSamples;
  // The renderer's timeline is the program's this much later, a whole number of
  // periods, so that a device that opens at the very start of a run can still begin a
  // lead and a buffer before it.
  uint64_t delayClocks_ = 0;
  bool subsystemUp_ = false;
};

}  // namespace keytoy
