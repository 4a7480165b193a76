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
  // Where SDL 2 is provided over SDL 3, starting a subsystem turns the window system's
  // events off again; the lights and the watch for a window destroyed from outside read
  // them, so they come back as they were.
  const Uint8 windowSystemEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY);
  const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_EventState(SDL_SYSWMEVENT, windowSystemEvents);
  if (started != 0) {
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
  const uint64_t delayClocks = (behindClocks + bufferClocks() + kPlayerPeriodClocks - 1) /
                               kPlayerPeriodClocks * kPlayerPeriodClocks;
  offsetClocks_ = static_cast<int64_t>(delayClocks);
  renderer_.setVolumePercent(volumePercent);
  renderer_.startAt(fromClocks + delayClocks - behindClocks - bufferClocks());
  progress_.write(fromClocks + delayClocks - behindClocks, steadyNanoseconds());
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
  // Records are placed in whole periods, which the offset keeps; the part of a record
  // before the renderer's timeline begins was never to be heard.
  const int64_t startPeriod = deviceClocksOf(record.startPeriod * kPlayerPeriodClocks) /
                              static_cast<int64_t>(kPlayerPeriodClocks);
  const int64_t lengthPeriods = record.lengthPeriods + std::min<int64_t>(startPeriod, 0);
  if (lengthPeriods <= 0) return;
  TimedSoundRecord later = record;
  later.startPeriod = static_cast<uint64_t>(std::max<int64_t>(startPeriod, 0));
  later.lengthPeriods = static_cast<uint16_t>(lengthPeriods);
  send({SoundCommand::Kind::Record, later, 0});
}

void SdlAudio::silence(uint64_t atClocks) {
  send({SoundCommand::Kind::Silence,
        {},
        static_cast<uint64_t>(std::max<int64_t>(deviceClocksOf(atClocks), 0))});
}

DeviceProgress SdlAudio::progress() const {
  uint64_t renderedLaterClocks = 0, atSteadyNanoseconds = 0;
  progress_.read(renderedLaterClocks, atSteadyNanoseconds);
  // Before the program's time 0 there is nothing to render; the report stands at 0.
  const int64_t rendered = static_cast<int64_t>(renderedLaterClocks) - offsetClocks_;
  return DeviceProgress{static_cast<uint64_t>(std::max<int64_t>(rendered, 0)),
                        clocksAtSteady_(atSteadyNanoseconds)};
}

void SdlAudio::restartAt(uint64_t programClocks) {
  uint64_t renderedLaterClocks = 0, atSteadyNanoseconds = 0;
  progress_.read(renderedLaterClocks, atSteadyNanoseconds);
  // The renderer goes on from where it stands, now a lead and a buffer (rounded up to a
  // whole period) behind the program's clock.
  const int64_t behindClocks =
      static_cast<int64_t>(SoundClock::leadFor(bufferClocks()) + bufferClocks());
  const int64_t period = static_cast<int64_t>(kPlayerPeriodClocks);
  const int64_t wanted = static_cast<int64_t>(renderedLaterClocks) -
                         static_cast<int64_t>(programClocks) + behindClocks;
  // Rounded up, toward more of a lead, for negative offsets as well.
  offsetClocks_ = (wanted >= 0 ? wanted + period - 1 : wanted) / period * period;
  // Whatever it held was placed on the timeline before the stall: a silence at clock 0
  // takes effect where the renderer stands.
  send({SoundCommand::Kind::Silence, {}, 0});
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
