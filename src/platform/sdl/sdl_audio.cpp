#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/sound_clock.h"

namespace keytoy {

namespace {

uint64_t steadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void fillAudioBuffer(void* userdata, Uint8* stream, int lengthBytes) {
  auto* audio = static_cast<SdlAudio*>(userdata);
  audio->renderFromCallback(reinterpret_cast<float*>(stream),
                            static_cast<size_t>(lengthBytes) / sizeof(float));
}

}  // namespace

bool SdlAudio::open(int volumePercent, uint64_t fromClocks, std::string& error) {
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
  // the callback always renders 48 kHz mono floats; only the buffer may change. The
  // device stays paused, its callback not called, until it is started below.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    error = SDL_GetError();
    close();
    return false;
  }
  bufferSamples_ = obtained.samples;
  // The first callback renders the buffer that ends a lead before the start, and the
  // report says so from now on, as if that callback came at once: so the program runs
  // on from the start with the monotonic clock, as it did before the device opened,
  // instead of jumping a lead ahead of it.
  const uint64_t behindClocks = SoundClock::leadFor(bufferClocks());
  delayClocks_ = (behindClocks + bufferClocks() + kPlayerPeriodClocks - 1) / kPlayerPeriodClocks *
                 kPlayerPeriodClocks;
  renderer_.setVolumePercent(volumePercent);
  renderer_.startAt(fromClocks + delayClocks_ - behindClocks - bufferClocks());
  progress_.write(fromClocks + delayClocks_ - behindClocks, steadyNanoseconds());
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

void SdlAudio::queue(const TimedSoundRecord& record) {
  TimedSoundRecord later = record;
  later.startPeriod += delayClocks_ / kPlayerPeriodClocks;
  send({SoundCommand::Kind::Record, later, 0});
}

void SdlAudio::progress(uint64_t& renderedClocks, uint64_t& atSteadyNanoseconds) const {
  uint64_t renderedLaterClocks = 0;
  progress_.read(renderedLaterClocks, atSteadyNanoseconds);
  // Before the program's time 0 there is nothing to render; the report stands at 0.
  renderedClocks = renderedLaterClocks - std::min(renderedLaterClocks, delayClocks_);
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
  // The device asks for the next buffer when it has room for it: as far as the
  // program's pace goes, the buffer before it has then been played out.
  const uint64_t askedAt = steadyNanoseconds();
  SoundCommand command;
  while (handoff_.pop(command)) {
    if (command.kind == SoundCommand::Kind::Record) {
      renderer_.add(command.record);
    } else {
      renderer_.silence(command.atClocks);
    }
  }
  renderer_.render(out, count);
  progress_.write(renderer_.positionClocks(), askedAt);
}

}  // namespace keytoy
