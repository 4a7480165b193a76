// The desktop Host: SDL's window and keyboard, the system's clocks and the standard
// input, brought together behind the interface the core knows, with the speaker of
// desktop_sound.h and the session plumbing of desktop_session.h.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/posix/standard_input.h"
#include "platform/sdl/desktop_clock.h"
#include "platform/sdl/desktop_session.h"
#include "platform/sdl/desktop_sound.h"
#include "platform/sdl/desktop_window.h"
#include "platform/sdl/display_start.h"
#include "platform/sdl/display_system.h"
#include "platform/sdl/key_look_pace.h"
#include "platform/sdl/readable_watch.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_lock_states.h"
#include "platform/sdl/window_mode.h"

namespace keytoy {

namespace {

// Standard input that is not the console wakes a wait through its watcher; should the
// watcher's thread not start, waits look at it this often instead.
constexpr int32_t kInputLookMilliseconds = 10;
// The longest the first sound waits for the window to be shown: an X server that never
// says so costs the first tone no more than this.
constexpr uint64_t kFirstExposureLimitClocks = kTimerHz / 10;

class DesktopHost final : public Host {
 public:
  DesktopHost(const DesktopOptions& options, std::unique_ptr<EndSignals> caughtEndSignals)
      : options_(options),
        mode_(options.window ? WindowMode::Window : WindowMode::FullScreen),
        clock_(options.clockCentiseconds),
        session_(std::move(caughtEndSignals)),
        window_(mode_),
        sound_(
            clock_, options.volumePercent, [this] { showBeforeSoundOpens(); },
            [this](const std::string& text) { message(text); }) {}
  ~DesktopHost() override { release(); }

  bool open(std::string& error);

  void showPicture(const Picture& picture) override { window_.showPicture(picture); }

  // A sound device that opens for the record shows first what was drawn before it.
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override {
    window_.showPicture(drawnBefore);
    sound_.queued(record);
  }
  void soundSilenced(uint64_t atClocks) override { sound_.silenced(atClocks); }
  uint64_t soundNowClocks() override { return sound_.now(); }
  void waitForSound(uint64_t deadlineSoundClocks) override { wait(deadlineSoundClocks); }

  bool nextInput(HostInput& input) override;
  uint8_t initialLockFlags() override;
  Console console() override { return Console{input_.isConsole(), isConsole(STDOUT_FILENO)}; }
  InputByte readInputByte() override { return input_.readByte(); }

  // The program keeps one timeline for its clock and its sound, as on virtual time: it
  // moves on only in waits, and follows the sound device while one plays.
  uint64_t nowClocks() override { return soundNowClocks(); }
  uint32_t timeOfDayCentiseconds() override { return clock_.timeOfDayAt(nowClocks()); }
  uint64_t clockStepClocks(uint32_t steps) override {
    return clock_.clockStepAt(nowClocks(), steps);
  }
  void waitUntil(uint64_t deadlineClocks) override { wait(deadlineClocks); }

  int shutDown(int status, EndReason reason) override;

 private:
  void wait(uint64_t deadline);
  // The monotonic clock of the system, for the host's own timing.
  uint64_t realClocks() const { return clock_.nowClocks(); }
  // Handles what SDL has queued; true when something the program waits for came.
  bool pumpEvents();
  bool handleEvent(const SDL_Event& event);
  // Gives the key events made of an SDL key event the lock states the keyboard showed
  // just before it: the X server's where there is one, else SDL's.
  void stampLocks(const SDL_KeyboardEvent& key);
  void requestEnd(EndReason reason);
  // Opening a sound device takes milliseconds, a missing one up to a tenth of a second:
  // the picture goes on screen first.
  void showBeforeSoundOpens();
  // Another program destroyed the toy's window: full screen a new one takes its place, as
  // a window unmapped from outside is shown again; in a window it ends the toy as the
  // close button does. True when the toy ends.
  bool windowDestroyed();
  void release();

  DesktopOptions options_;
  WindowMode mode_;
  DesktopClock clock_;
  DesktopSession session_;
  DisplaySystem display_ = DisplaySystem::Other;  // decided once SDL's video is up
  DesktopWindow window_;
  DesktopSound sound_;
  StandardInput input_;
  ReadableWatch inputWatch_;
  KeyPositionTranslator keys_;
  std::deque<KeyEvent> keyQueue_;
  std::vector<KeyEvent> translated_;
  std::optional<EndReason> endReason_;
  KeyLookPace keyLooks_;
};

bool DesktopHost::open(std::string& error) {
  if (!startDisplay(mode_, [this] { session_.learnTheCompositor(); }, display_, error))
    return false;
  // Only a window someone can see keeps keys from another copy of the toy.
  if (seen(display_) && !session_.takeTheOneCopyLock()) {
    error = "already running in this desktop session";
    return false;
  }
  session_.startWaking();
  if (!input_.isConsole()) inputWatch_.start(STDIN_FILENO, session_.waker());
  // From the moment the window can be seen, the end of the session ends the toy as the
  // quit key does: the window is shown before the rest of the display is set up.
  session_.endWithTheDisplay([this] { sound_.close(); });
  std::string reason;
  if (!window_.open(display_, reason)) {
    error = "cannot open a display: " + reason;
    return false;
  }
  sound_.start(display_);
  window_.lock(realClocks());
  // The run starts now, with the window up: a given --clock then picks the same scenes
  // as it does headless, however long the display took to open.
  clock_ = DesktopClock(options_.clockCentiseconds);
  window_.started(realClocks());
  return true;
}

bool DesktopHost::windowDestroyed() {
  std::string reason;
  DesktopWindow::Replacement replacement = window_.replaceDestroyed(realClocks(), reason);
  if (replacement != DesktopWindow::Replacement::None) keys_.releaseAll(translated_);
  if (replacement == DesktopWindow::Replacement::Failed)
    message("cannot show the window again: " + reason);
  if (replacement != DesktopWindow::Replacement::Made) requestEnd(EndReason::Close);
  return endReason_.has_value();
}

void DesktopHost::release() {
  window_.letGo();
  session_.stopWaking();
  inputWatch_.stop();
  sound_.close();
  window_.close();
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) sound_.quitSdl();
  session_.release();
}

void DesktopHost::showBeforeSoundOpens() {
  // A new X window shows nothing drawn into it before the server first exposes it;
  // that comes a few milliseconds after the window opened.
  const uint64_t until = realClocks() + kFirstExposureLimitClocks;
  while (window_.awaitsFirstExposure() && realClocks() < until) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, millisecondsCovering(until - realClocks())))
      handleEvent(event);
  }
  pumpEvents();
  window_.presentChanges(realClocks());
}

int DesktopHost::shutDown(int status, EndReason /*reason*/) {
  release();
  if (sound_.abandoned()) DesktopSession::endPastAStuckDevice(status);
  return status;
}

bool DesktopHost::nextInput(HostInput& input) {
  if (session_.endRequested()) requestEnd(EndReason::Signal);
  if (keyQueue_.empty() && !endReason_ && keyLooks_.due(realClocks())) pumpEvents();
  if (!keyQueue_.empty()) {
    input = HostInput{HostInput::Kind::Key, keyQueue_.front(), EndReason::Quit};
    keyQueue_.pop_front();
    return true;
  }
  if (!endReason_) return false;
  input = HostInput{HostInput::Kind::EndRequest, KeyEvent{}, *endReason_};
  return true;
}

uint8_t DesktopHost::initialLockFlags() {
  if (std::optional<uint8_t> locks = window_.lights().now()) return *locks;
  // SDL learns the lock states from the window system's first events.
  pumpEvents();
  return lockFlagsOfSdlModifiers(SDL_GetModState());
}

void DesktopHost::requestEnd(EndReason reason) {
  if (!endReason_) endReason_ = reason;
}

bool DesktopHost::pumpEvents() {
  keyLooks_.looked(realClocks());
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news |= handleEvent(event);
  window_.coverIfDue(realClocks());
  return news;
}

bool DesktopHost::handleEvent(const SDL_Event& event) {
  translated_.clear();
  window_.lights().see(event);
  window_.seeCoversTakenAway(event, realClocks());
  sound_.see(event);
  // Whether the event ends the run.
  bool ends = false;
  if (window_.destroyedBy(event)) {
    ends = windowDestroyed();
  } else if (session_.wakes(event.type)) {
    if (!session_.endRequested()) return false;
    requestEnd(EndReason::Signal);
    ends = true;
  } else {
    switch (event.type) {
      case SDL_QUIT:
        // With quit-on-close off and no signal handlers of SDL's own, this is the end
        // of the desktop session, which ends the toy as an end signal does.
        requestEnd(EndReason::Signal);
        ends = true;
        break;
      case SDL_WINDOWEVENT:
        switch (window_.see(event.window)) {
          case DesktopWindow::Change::KeysLost:
            keys_.releaseAll(translated_);
            break;
          case DesktopWindow::Change::CloseAsked:
            requestEnd(EndReason::Close);
            ends = true;
            break;
          case DesktopWindow::Change::None:
            break;
        }
        break;
      case SDL_KEYDOWN:
        keys_.keyDown(event.key.keysym.scancode,
                      (event.key.keysym.mod & KMOD_CTRL) != 0 ? CtrlKey::Held : CtrlKey::Up,
                      translated_);
        stampLocks(event.key);
        break;
      case SDL_KEYUP:
        keys_.keyUp(event.key.keysym.scancode, translated_);
        stampLocks(event.key);
        break;
      case SDL_DISPLAYEVENT:
        window_.displaysChanged();
        break;
      default:
        break;
    }
  }
  keyQueue_.insert(keyQueue_.end(), translated_.begin(), translated_.end());
  return ends || !translated_.empty();
}

void DesktopHost::stampLocks(const SDL_KeyboardEvent& key) {
  uint8_t locks = window_.lights().forKey().value_or(sdlLocksBefore(key));
  for (KeyEvent& event : translated_) event.lockFlags = locks;
}

void DesktopHost::wait(uint64_t deadline) {
  for (;;) {
    sound_.look();
    bool news = pumpEvents();
    if (!input_.isConsole()) news |= input_.takeNews();
    if (session_.endRequested()) requestEnd(EndReason::Signal);
    // A wait whose deadline has come ends there, a key or not, as it does on virtual
    // time: the program then decides what follows at the same point, and a foreground
    // tune's next record still follows the last one back to back.
    auto endForNews = [this, deadline] {
      if (!sound_.reach(deadline)) sound_.catchUp();
    };
    if (news || endReason_) {
      endForNews();
      return;
    }
    window_.keepUp(realClocks());

    if (sound_.reach(deadline)) return;
    // The timeline runs at the rate of real time while the device keeps up, so sleeping
    // until the deadline lands on it; the next pass sleeps what is left when a callback
    // came late. Waking on every buffer would cost power for nothing; the sound clock
    // only adds a look once per stall limit, to see the device move.
    uint64_t monotonicNow = realClocks();
    uint64_t lookAt = sound_.nextLookClocks(deadline);
    // -1 waits for an event however long it takes.
    int32_t timeoutMs = -1;
    auto shorten = [&timeoutMs](int32_t limitMs) {
      timeoutMs = timeoutMs < 0 ? limitMs : std::min(timeoutMs, limitMs);
    };
    if (input_.awaitingBytes()) {
      if (inputWatch_.watching()) {
        inputWatch_.arm();
      } else {
        shorten(kInputLookMilliseconds);
      }
    }
    for (uint64_t wakeAt : {lookAt, window_.nextDueClocks()}) {
      if (wakeAt != kNoDeadline)
        shorten(wakeAt > monotonicNow ? millisecondsCovering(wakeAt - monotonicNow) : 1);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) && handleEvent(event)) {
      endForNews();
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Host> makeDesktopHost(const DesktopOptions& options, std::string& error,
                                      std::unique_ptr<EndSignals> caughtEndSignals) {
  auto host = std::make_unique<DesktopHost>(options, std::move(caughtEndSignals));
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace keytoy
