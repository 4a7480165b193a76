#include "platform/sdl/sdl_audio_devices.h"

#include <SDL.h>

#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace keytoy {

namespace {

// Closing a sound device waits for its thread, which a working device lets go within a
// buffer or two; one that has not after this long is stuck in its driver.
constexpr auto kCloseLimit = std::chrono::milliseconds(500);

}  // namespace

std::unique_ptr<AudioDevice> SdlAudioDevices::open(int volumePercent, uint64_t fromClocks,
                                                   std::string& error) {
  if (beforeOpen_) beforeOpen_();
  auto audio = std::make_unique<SdlAudio>(clocksAtSteady_);
  if (!audio->open(volumePercent, fromClocks, error)) return nullptr;
  return audio;
}

bool SdlAudioDevices::close(std::unique_ptr<AudioDevice> device) {
  // The close runs on a thread of its own, which owns the device: should it never come
  // back, the device is left to the end of the process, which takes it away whatever
  // its thread is doing, and nothing frees what that thread still uses.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  try {
    std::thread([device = std::move(device), closed]() mutable {
      device.reset();
      closed->set_value();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return done.wait_for(kCloseLimit) == std::future_status::ready;
}

uint32_t SdlAudioDevices::removedDevice(uint32_t reported, uint32_t openDeviceId) {
  if (reported == openDeviceId || openDeviceId == 0) return reported;
  return SDL_GetNumAudioDevices(/*iscapture=*/0) == 0 ? openDeviceId : reported;
}

}  // namespace keytoy
