#include "platform/sdl/desktop_session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/display_server_process.h"
#include "platform/sdl/x_faults.h"

namespace keytoy {

namespace {

// The session whose sound a lost display connection silences; there is one at a time,
// and the X library's handler can reach nothing else.
DesktopSession* liveSession = nullptr;

}  // namespace

DesktopSession::DesktopSession(std::unique_ptr<EndSignals> caughtEndSignals)
    : endSignalsCaughtEarly_(caughtEndSignals != nullptr),
      endSignals_(caughtEndSignals ? std::move(caughtEndSignals) : std::make_unique<EndSignals>()) {
}

void DesktopSession::learnTheCompositor() {
  waylandCompositor_ = waylandCompositorProcess();
}

bool DesktopSession::takeTheOneCopyLock() {
  SessionEnvironment session = sessionEnvironmentFromProcess();
  SingleInstance::Claim claim = instance_.claimDisplay(session.x11Display);
  if (claim == SingleInstance::Claim::Taken) return false;
  // With the X server keeping the rule, a lock file is needed only for a Wayland
  // display, which a copy that sees no X display still finds. The desktop's server is
  // claimed too: a copy that sees only the Wayland display of a desktop whose Xwayland
  // this one reached finds the same compositor.
  pid_t server = waylandCompositor_;
  if (claim == SingleInstance::Claim::Claimed) {
    session.x11Display.clear();
    server = xServerProcess(instance_.claimConnection());
  }
  if (server > 0 && instance_.claimDesktop(server, session.uid) == SingleInstance::Claim::Taken)
    return false;
  return instance_.acquire(instanceLockPaths(session));
}

void DesktopSession::startWaking() {
  wakeEventType_ = SDL_RegisterEvents(1);
  if (endSignalsCaughtEarly_) {
    endSignals_->startWaking(waker());
  } else {
    endSignals_->install(waker());
  }
}

std::function<void()> DesktopSession::waker() const {
  const uint32_t type = wakeEventType_;
  return [type] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  };
}

void DesktopSession::endWithTheDisplay(std::function<void()> silence) {
  silence_ = std::move(silence);
  liveSession = this;
  onDisplayConnectionLost(displayConnectionLost);
}

void DesktopSession::displayConnectionLost() {
  // The desktop session is over and nothing more can be drawn or read. The run ends as
  // the quit key ends it, silent and with status 0; there is no way back into the
  // program through the display library's frames, so it ends here.
  if (liveSession && liveSession->silence_) liveSession->silence_();
  std::_Exit(0);
}

void DesktopSession::stopWaking() {
  if (liveSession == this) {
    onDisplayConnectionLost(nullptr);
    liveSession = nullptr;
  }
  silence_ = nullptr;
  endSignals_->stopWaking();
}

void DesktopSession::release() {
  stopWaking();
  instance_.release();
}

void DesktopSession::endPastAStuckDevice(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace keytoy
