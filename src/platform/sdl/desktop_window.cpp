#include "platform/sdl/desktop_window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/x_faults.h"

namespace keytoy {

namespace {

// A Wayland compositor may put a full-screen window on the output of its own choosing,
// the one the user is on, and SDL over SDL3 learns which only when the compositor says
// that the window entered it; until then it names its first display. The other
// monitors are covered once the toy's window is known to be somewhere, or after this
// long where SDL chose the output itself and never says so.
constexpr uint64_t kPlacementLimitClocks = kTimerHz / 2;

}  // namespace

bool DesktopWindow::open(DisplaySystem system, std::string& error) {
  system_ = system;
  firstExposurePending_ = system == DisplaySystem::X11;
  if (!video_.open(mode_, system, error)) return false;
  keepGoingWhenLost(video_.window());
  // Keys are read as keys; no input method should pop up over the picture.
  SDL_StopTextInput();
  // On X11 this also turns on the window system's events, which tell of a window
  // destroyed from outside.
  lockLights_.attach(video_.window(), system_);
  return true;
}

void DesktopWindow::lock(uint64_t nowClocks) {
  if (!fullScreen()) return;
  // On X11 the window is on the display SDL placed it on from the start.
  if (system_ != DisplaySystem::Wayland) coverBesideTheToy();
  inputLock_.engage(video_.window(), system_, nowClocks);
}

void DesktopWindow::started(uint64_t nowClocks) {
  if (fullScreen() && system_ == DisplaySystem::Wayland)
    coverDueClocks_ = nowClocks + kPlacementLimitClocks;
  inputLock_.checkSoon();
}

void DesktopWindow::letGo() {
  inputLock_.release();
  lockLights_.detach();
}

void DesktopWindow::close() {
  covers_.close();
  video_.close();
}

void DesktopWindow::keepUp(uint64_t nowClocks) {
  video_.presentIfDue(nowClocks);
  inputLock_.checkIfDue(nowClocks);
}

uint64_t DesktopWindow::nextDueClocks() const {
  return std::min({video_.nextPresentClocks(), inputLock_.nextCheckClocks(), coverDueClocks_});
}

void DesktopWindow::coverIfDue(uint64_t nowClocks) {
  if (nowClocks >= coverDueClocks_) coverBesideTheToy();
}

void DesktopWindow::coverBesideTheToy() {
  coverDueClocks_ = kNoDeadline;
  covers_.cover(video_.window());
}

DesktopWindow::Change DesktopWindow::see(const SDL_WindowEvent& event) {
  // The covers of the other monitors only need painting again when the window system
  // lost their picture; what else happens to them is not the toy's business.
  if (covers_.isCover(event.windowID)) {
    if (event.event == SDL_WINDOWEVENT_EXPOSED) covers_.repaint();
    return Change::None;
  }
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // Full screen, a close request is a child's Alt+F4 that got through; only an
      // adult's quit key ends the toy.
      return fullScreen() ? Change::None : Change::CloseAsked;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      inputLock_.focusLost();
      return Change::KeysLost;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      inputLock_.checkSoon();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      inputLock_.checkSoon();
      return Change::KeysLost;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      // The window is on a display SDL knows now, and it may be another one than the
      // covers were made beside.
      if (fullScreen() && (coverDueClocks_ != kNoDeadline ||
                           SDL_GetWindowDisplayIndex(video_.window()) != covers_.toyDisplay()))
        coverBesideTheToy();
      video_.markDirty();
      inputLock_.checkSoon();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      firstExposurePending_ = false;
      [[fallthrough]];
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      video_.markDirty();
      inputLock_.checkSoon();
      break;
    default:
      break;
  }
  return Change::None;
}

void DesktopWindow::displaysChanged() {
  // Cover the ones beside the toy as they are now.
  if (fullScreen()) covers_.cover(video_.window());
}

void DesktopWindow::seeCoversTakenAway(const SDL_Event& event, uint64_t nowClocks) {
  if (covers_.takenAway(event)) coverDueClocks_ = nowClocks;
}

bool DesktopWindow::destroyedBy(const SDL_Event& event) const {
  return destroysXWindow(event, video_.window());
}

DesktopWindow::Replacement DesktopWindow::replaceDestroyed(uint64_t nowClocks, std::string& error) {
  // SDL's requests about the old window fail quietly from now on (x_faults.h), and its
  // end waits for no word of the server's.
  tellSdlTheXWindowIsUnmapped(video_.window());
  if (!fullScreen()) return Replacement::None;
  letGo();
  video_.close();
  if (!video_.open(mode_, system_, error)) return Replacement::Failed;
  lockLights_.attach(video_.window(), system_);
  inputLock_.engage(video_.window(), system_, nowClocks);
  inputLock_.checkSoon();
  return Replacement::Made;
}

}  // namespace keytoy
