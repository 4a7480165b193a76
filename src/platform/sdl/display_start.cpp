#include "platform/sdl/display_start.h"

#include <SDL.h>
#include <unistd.h>

#include "platform/posix/file_writes.h"
#include "platform/quoted_text.h"
#include "platform/sdl/desktop_name.h"
#include "platform/sdl/held_stderr.h"
#include "platform/sdl/quiet_libraries.h"
#include "platform/sdl/wayland_probe.h"
#include "platform/sdl/x_faults.h"
#include "platform/sdl/x_refusal.h"

namespace keytoy {

namespace {

void hintSdl(WindowMode mode) {
  const bool fullScreen = mode == WindowMode::FullScreen;
  SDL_SetHint(SDL_HINT_APP_NAME, "keytoy");
  // A close of the window is told apart from the end of the desktop session, which SDL
  // reports as a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The end signals are the host's own (end_signals.h): SDL would take SIGINT and
  // SIGTERM but leave SIGHUP, the end of the terminal or session, to kill the toy.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL holds the screen saver off from its start unless told otherwise; only full
  // screen does (sdl_video.cpp).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, fullScreen ? "0" : "1");
  if (fullScreen) {
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    // A toy that iconified itself on a loss of focus would let go of its grabs and be
    // gone from the screen; it takes the focus back instead.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  }
}

// "cannot open a display: WHY", or, where the X server that DISPLAY names answered and
// refused, that it refused and why; the X library's own line on it is then left out.
std::string cannotOpenADisplay(const std::string& why, HeldStderr& librariesSaid) {
  std::string said = librariesSaid.take();
  std::string refusal = xServerRefusal();
  if (!refusal.empty())
    return "cannot open a display: the X server at " + quoted(SDL_getenv("DISPLAY")) +
           " refused the connection: " + quoted(refusal, 80);
  int ignored = 0;
  writeWhole(STDERR_FILENO, said.data(), said.size(), ignored);
  return "cannot open a display: " + why;
}

}  // namespace

bool startDisplay(WindowMode mode, const std::function<void()>& beforeInit, DisplaySystem& system,
                  std::string& error) {
  catchXFaults();
  quietLibrariesThroughTheEnvironment();
  nameWindowsForTheDesktop();
  hintSdl(mode);
  std::string noDriver;
  if (!chooseVideoDriver(mode, noDriver)) {
    error = "cannot open a display: " + noDriver;
    return false;
  }
  // What the libraries say while the display opens waits until it is open, so that a
  // server's refusal can be told in the toy's one line instead of a line of its own.
  HeldStderr librariesSaid;
  beforeInit();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = cannotOpenADisplay(SDL_GetError(), librariesSaid);
    return false;
  }
  system = currentDisplaySystem();
  // With no display SDL falls back to drawing off screen, which nobody would see; those
  // drivers are taken only when asked for by name.
  if (!seen(system) && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = cannotOpenADisplay("none found (DISPLAY and WAYLAND_DISPLAY reach no server)",
                               librariesSaid);
    return false;
  }
  librariesSaid.letThrough();
  return true;
}

}  // namespace keytoy
