#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

namespace keytoy {

namespace {

void fillAudioBuffer(void* userdata, Uint8* stream, int lengthBytes) {
  auto* audio = static_cast<SdlAudio*>(userdata);
  audio->renderFromCallback(reinterpret_cast<float*>(stream),
                            static_cast<size_t>(lengthBytes) / sizeof(float));
}

}  // namespace

bool SdlAudio::open(int volumePercent, uint64_t startClocks, std::string& error) {
  // Before the device exists, the renderer is still the program's own to set.
  renderer_.setVolumePercent(volumePercent);
  renderer_.startAt(startClocks);
  positionClocks_.store(renderer_.positionClocks(), std::memory_order_release);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystemUp_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = fillAudioBuffer;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // Rate, format and channels stay as asked (SDL converts if the hardware differs), so
  // the callback always renders 48 kHz mono floats; only the buffer may change.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    close();
    return false;
  }
  bufferSamples_ = obtained.samples;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::close() {
  if (device_ != 0) {
    // Closing waits for a running callback to return; after it the renderer is free.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystemUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
  }
  heldBack_.clear();
}

void SdlAudio::send(const SoundCommand& command) {
  if (device_ == 0) return;
  flush();
  if (!heldBack_.empty() || !handoff_.push(command)) heldBack_.push_back(command);
}

void SdlAudio::flush() {
  while (!heldBack_.empty() && handoff_.push(heldBack_.front())) heldBack_.pop_front();
}

void SdlAudio::renderFromCallback(float* out, size_t count) {
  SoundCommand command;
  while (handoff_.pop(command)) {
    if (command.kind == SoundCommand::Kind::Record) {
      renderer_.add(command.record);
    } else {
      renderer_.silence(command.atClocks);
    }
  }
  renderer_.render(out, count);
  // The program sees the sound timeline a little ahead of what has been rendered, so
  // that every record it queues is rendered whole from its first edge on.
  positionClocks_.store(renderer_.positionClocks() + SpeakerRenderer::kLeadClocks,
                        std::memory_order_release);
}

}  // namespace keytoy
