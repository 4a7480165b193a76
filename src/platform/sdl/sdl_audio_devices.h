// Where the desktop's sound devices come from: SDL's default output, opened with the
// picture shown first, and closed without letting a device stuck in its driver hold the
// program. SDL-free header.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/sdl/sdl_audio.h"

namespace keytoy {

class SdlAudioDevices final : public AudioDevices {
 public:
  // beforeOpen runs before each open: opening takes milliseconds, a missing device up
  // to a tenth of a second, and the picture should not wait for it.
  SdlAudioDevices(SdlAudio::SteadyToClocks clocksAtSteady, std::function<void()> beforeOpen)
      : clocksAtSteady_(std::move(clocksAtSteady)), beforeOpen_(std::move(beforeOpen)) {}

  std::unique_ptr<AudioDevice> open(int volumePercent, uint64_t fromClocks,
                                    std::string& error) override;
  bool close(std::unique_ptr<AudioDevice> device) override;

  // Which device a removal the system reports took away: SDL names the opened device
  // that went. Where SDL 2 is provided over SDL 3 it names one of the system's outputs
  // instead, and keeps the toy's default device playing into nothing when the sound
  // server goes; there, a removal that leaves no output at all took the open device.
  static uint32_t removedDevice(uint32_t reported, uint32_t openDeviceId);

 private:
  SdlAudio::SteadyToClocks clocksAtSteady_;
  std::function<void()> beforeOpen_;
};

}  // namespace keytoy
