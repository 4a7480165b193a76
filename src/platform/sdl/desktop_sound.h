// The desktop's speaker: the life of a sound device (device_sound.h) on SDL's audio
// (sdl_audio_devices.h), and when the device first opens. On Wayland it opens as the toy
// starts; elsewhere with the first tone, once the picture drawn before that tone is on
// screen, so that a slow sound device, or a missing one, never holds the picture back.
// SDL-free header.
#pragma once

#include <functional>
#include <string>

#include "platform/device_sound.h"
#include "platform/sdl/desktop_clock.h"
#include "platform/sdl/display_system.h"
#include "platform/sdl/sdl_audio_devices.h"

union SDL_Event;

namespace keytoy {

class DesktopSound {
 public:
  // The clock is the host's, which may be set anew but outlives this. showPicture puts
  // the picture on screen; it runs before a device opens, from start() on.
  DesktopSound(const DesktopClock& clock, int volumePercent, std::function<void()> showPicture,
               DeviceSound::Say say);
  DesktopSound(const DesktopSound&) = delete;
  DesktopSound& operator=(const DesktopSound&) = delete;

  // The window is up, on the given display system.
  void start(DisplaySystem system);
  // Every event SDL delivers passes through here: a device can be reported gone.
  void see(const SDL_Event& event);

  // The one timeline of the program's clock and sound (device_sound.h).
  uint64_t now() { return sound_.now(); }
  bool reach(uint64_t deadlineClocks) { return sound_.reach(deadlineClocks); }
  void catchUp() { sound_.catchUp(); }
  void queued(const TimedSoundRecord& record) { sound_.queued(record); }
  void silenced(uint64_t atClocks) { sound_.silenced(atClocks); }
  void look() { sound_.look(); }
  uint64_t nextLookClocks(uint64_t deadlineClocks) { return sound_.nextLookClocks(deadlineClocks); }

  void close() { sound_.close(); }
  // A device was left open because it did not let go: the process must end without
  // waiting for its thread (DesktopSession::endPastAStuckDevice).
  bool abandoned() const { return sound_.abandoned(); }
  // SDL's own end, once the device is closed. It would wait for an abandoned device's
  // thread, which may never come back: then only the video goes.
  void quitSdl();

 private:
  std::function<void()> showPicture_;
  // From the end of the start on, a sound device opens only once the picture before it
  // is shown.
  bool pictureBeforeSound_ = false;
  SdlAudioDevices devices_;
  DeviceSound sound_;
};

}  // namespace keytoy
