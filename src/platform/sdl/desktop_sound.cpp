#include "platform/sdl/desktop_sound.h"

#include <SDL.h>

#include "platform/sdl/quiet_libraries.h"

namespace keytoy {

DesktopSound::DesktopSound(const DesktopClock& clock, int volumePercent,
                           std::function<void()> showPicture, DeviceSound::Say say)
    : showPicture_(std::move(showPicture)),
      devices_(
          [&clock](uint64_t steadyNanoseconds) { return clock.clocksAtSteady(steadyNanoseconds); },
          [this] {
            if (pictureBeforeSound_) showPicture_();
          }),
      sound_(devices_, [&clock] { return clock.nowClocks(); }, volumePercent, std::move(say)) {}

void DesktopSound::start(DisplaySystem system) {
  quietSoundLibrary();
  if (system == DisplaySystem::Wayland) {
    // A Wayland window asks to keep the desktop's shortcuts only when the compositor
    // first focuses it, which the toy learns in its event pumps; a device opening with
    // the first tone would hold them back while a child's Alt+Tab still works. So the
    // device opens now, before there is anything to answer.
    sound_.openNow();
  }
  // Elsewhere the sound device opens with the first tone, once the picture drawn before
  // it is shown.
  pictureBeforeSound_ = true;
}

void DesktopSound::see(const SDL_Event& event) {
  if (event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture)
    sound_.removed(SdlAudioDevices::removedDevice(event.adevice.which, sound_.openDeviceId()));
}

void DesktopSound::quitSdl() {
  if (sound_.abandoned()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    SDL_Quit();
  }
}

}  // namespace keytoy
