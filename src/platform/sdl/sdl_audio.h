// The speaker on the desktop: an SDL audio device whose callback renders the tone
// player's timeline through the SpeakerRenderer. The program's thread hands records
// and silences over through a lock-free ring; the callback publishes how far it has
// rendered, which is the "now" of the sound timeline. SDL-free header.
#pragma once

#include <atomic>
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
  // Short buffers keep the sound timeline close to what is heard; 256 samples are 5.3 ms.
  static constexpr uint16_t kWantedBufferSamples = 256;

  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { close(); }

  // Initialises SDL's audio and starts the device, which plays silence until records
  // come; its position starts at the given clock of the sound timeline. False with the
  // reason when there is no device.
  bool open(int volumePercent, uint64_t startClocks, std::string& error);
  void close();
  uint32_t deviceId() const { return device_; }

  // Program's thread. Never blocks.
  void queue(const TimedSoundRecord& record) { send({SoundCommand::Kind::Record, record, 0}); }
  void silence(uint64_t atClocks) { send({SoundCommand::Kind::Silence, {}, atClocks}); }
  // Hands over what a full ring held back; called from every wait.
  void flush();

  // How far the callback has rendered, in timer clocks: the sound timeline's now.
  uint64_t positionClocks() const { return positionClocks_.load(std::memory_order_acquire); }
  // The length of one device buffer: the step in which positionClocks() moves.
  uint64_t bufferClocks() const { return bufferSamples_ * kTimerHz / kSampleRateHz; }

  // Audio thread only: takes the handed-over commands and renders the next samples.
  void renderFromCallback(float* out, size_t count);

 private:
  void send(const SoundCommand& command);

  SpeakerRenderer renderer_{kSampleRateHz};  // the callback's alone while the device is open
  SoundHandoff handoff_;
  std::deque<SoundCommand> heldBack_;  // commands the full ring had no room for, in order
  std::atomic<uint64_t> positionClocks_{0};
  uint32_t device_ = 0;
  uint32_t bufferSamples_ = kWantedBufferSamples;
  bool subsystemUp_ = false;
};

}  // namespace keytoy
