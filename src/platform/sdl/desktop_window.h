// The toy's window on the desktop: the picture drawn into it (sdl_video.h); full screen,
// the keyboard and the pointer held with it (input_lock.h) and the monitors beside it
// covered (monitor_covers.h); the keyboard's lights as the X server keeps them
// (lock_lights.h); and a new window in the place of one another program destroyed.
// SDL-free header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/sdl/display_system.h"
#include "platform/sdl/input_lock.h"
#include "platform/sdl/lock_lights.h"
#include "platform/sdl/monitor_covers.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/window_mode.h"

struct SDL_WindowEvent;
union SDL_Event;

namespace keytoy {

class DesktopWindow {
 public:
  explicit DesktopWindow(WindowMode mode) : mode_(mode) {}
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  ~DesktopWindow() {
    letGo();
    close();
  }

  // Shows the window on SDL's started video. False with SDL's reason.
  bool open(DisplaySystem system, std::string& error);
  // Full screen: takes the keyboard and the pointer, and covers the monitors beside the
  // window where it is known to be.
  void lock(uint64_t nowClocks);
  // The run starts, on the monotonic clock as it now runs.
  void started(uint64_t nowClocks);
  // Lets go of the keyboard, the pointer and the X server's events.
  void letGo();
  // Closes the covers and the window.
  void close();

  void showPicture(const Picture& picture) { video_.setPicture(picture); }
  // Draws what changed at once, before something slow.
  void presentChanges(uint64_t nowClocks) { video_.presentChanges(nowClocks); }
  // Draws and checks the grabs where either is due.
  void keepUp(uint64_t nowClocks);
  // Where the window's place is not yet known and is due to be taken as it is.
  void coverIfDue(uint64_t nowClocks);
  // The monotonic clock at which keepUp() or coverIfDue() has something to do; kNoDeadline when
  // only an event can bring it something.
  uint64_t nextDueClocks() const;

  LockLights& lights() { return lockLights_; }
  // An X server draws nothing of a new window until it has first exposed it; SDL's
  // Wayland window is configured, ready to show a picture, when it is made.
  bool awaitsFirstExposure() const { return firstExposurePending_; }

  // What an event of SDL's about a window (the toy's or a cover's) means to the host.
  enum class Change : uint8_t {
    None,
    KeysLost,    // the window lost the keyboard: every key held is up
    CloseAsked,  // in a window, the close button, which ends the toy
  };
  Change see(const SDL_WindowEvent& event);
  // A monitor came or went, or turned.
  void displaysChanged();

  // Another program that takes a cover away (hides, minimises or destroys it) leaves the
  // covers to be made again at the next look.
  void seeCoversTakenAway(const SDL_Event& event, uint64_t nowClocks);
  // Whether the event is the X server's word that another program destroyed the window.
  bool destroyedBy(const SDL_Event& event) const;
  enum class Replacement : uint8_t {
    None,    // in a window none is made: the toy ends, as with the close button
    Made,    // full screen, a new window takes the place of the old one
    Failed,  // none could be made, for the reason given
  };
  Replacement replaceDestroyed(uint64_t nowClocks, std::string& error);

 private:
  bool fullScreen() const { return mode_ == WindowMode::FullScreen; }
  // Covers the monitors beside the toy's window, full screen, wherever it is now.
  void coverBesideTheToy();

  WindowMode mode_;
  DisplaySystem system_ = DisplaySystem::Other;
  SdlVideo video_;
  MonitorCovers covers_;
  // When the covers are to be made without word of where the toy's window is; kNoDeadline
  // once they are made.
  uint64_t coverDueClocks_ = kNoDeadline;
  InputLock inputLock_;
  LockLights lockLights_;
  bool firstExposurePending_ = false;
};

}  // namespace keytoy
