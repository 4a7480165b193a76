// The desktop Host: SDL's window, keyboard and audio, the system's clocks and the
// standard input, brought together behind the interface the core knows.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/device_sound.h"
#include "platform/posix/file_writes.h"
#include "platform/posix/standard_input.h"
#include "platform/quoted_text.h"
#include "platform/sdl/desktop_clock.h"
#include "platform/sdl/desktop_name.h"
#include "platform/sdl/display_server_process.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/held_stderr.h"
#include "platform/sdl/input_lock.h"
#include "platform/sdl/lock_lights.h"
#include "platform/sdl/monitor_covers.h"
#include "platform/sdl/quiet_libraries.h"
#include "platform/sdl/readable_watch.h"
#include "platform/sdl/sdl_audio_devices.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/single_instance.h"
#include "platform/sdl/wayland_probe.h"
#include "platform/sdl/x_faults.h"
#include "platform/sdl/x_refusal.h"

namespace keytoy {

namespace {

// Standard input that is not the console wakes a wait through its watcher; should the
// watcher's thread not start, waits look at it this often instead.
constexpr int32_t kInputLookMilliseconds = 10;
// The keyboard is looked at no more often than this outside waits: enough for any
// typist, and the program's many step boundaries do not each cost a trip to the server.
constexpr uint64_t kPumpIntervalClocks = kTimerHz / 1000;
// The longest the first sound waits for the window to be shown: an X server that never
// says so costs the first tone no more than this.
constexpr uint64_t kFirstExposureLimitClocks = kTimerHz / 10;
// A Wayland compositor may put a full-screen window on the output of its own choosing,
// the one the user is on, and SDL over SDL3 learns which only when the compositor says
// that the window entered it; until then it names its first display. The other
// monitors are covered once the toy's window is known to be somewhere, or after this
// long where SDL chose the output itself and never says so.
constexpr uint64_t kPlacementLimitClocks = kTimerHz / 2;

class DesktopHost final : public Host {
 public:
  DesktopHost(const DesktopOptions& options, std::unique_ptr<EndSignals> caughtEndSignals)
      : options_(options),
        clock_(options.clockCentiseconds),
        endSignalsCaughtEarly_(caughtEndSignals != nullptr),
        endSignals_(caughtEndSignals ? std::move(caughtEndSignals)
                                     : std::make_unique<EndSignals>()),
        audioDevices_(
            [this](uint64_t steadyNanoseconds) { return clock_.clocksAtSteady(steadyNanoseconds); },
            [this] {
              if (pictureBeforeSound_) showBeforeSoundOpens();
            }),
        sound_(
            audioDevices_, [this] { return realClocks(); }, options.volumePercent,
            [this](const std::string& text) { message(text); }) {}
  ~DesktopHost() override { release(); }

  bool open(std::string& error);

  void showPicture(const Picture& picture) override { video_.setPicture(picture); }

  // A sound device that opens for the record shows first what was drawn before it.
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override {
    video_.setPicture(drawnBefore);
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
  // Covers the monitors beside the toy's window, full screen, wherever it is now.
  void coverBesideTheToy();
  // Opening a sound device takes milliseconds, a missing one up to a tenth of a second:
  // the picture goes on screen first.
  void showBeforeSoundOpens();
  // False when another copy runs on this desktop.
  bool takeTheOneCopyLock();
  // Another program destroyed the toy's window: full screen a new one takes its place, as
  // a window unmapped from outside is shown again; in a window it ends the toy as the
  // close button does.
  void windowDestroyed();
  void release();
  static void displayConnectionLost();

  DesktopOptions options_;
  DesktopClock clock_;
  SingleInstance instance_;
  // The Wayland display's compositor, learnt before SDL takes the display; 0 where none.
  pid_t waylandCompositor_ = 0;
  bool endSignalsCaughtEarly_;
  std::unique_ptr<EndSignals> endSignals_;
  SdlVideo video_;
  MonitorCovers covers_;
  // When the covers are to be made without word of where the toy's window is; kNoDeadline
  // once they are made.
  uint64_t coverDueClocks_ = kNoDeadline;
  SdlAudioDevices audioDevices_;
  // From the end of the start on, a sound device opens only once the picture before it
  // is shown.
  bool pictureBeforeSound_ = false;
  DeviceSound sound_;
  InputLock inputLock_;
  LockLights lockLights_;
  uint32_t wakeEventType_ = 0;  // pushed by the signal and input watchers to end a wait
  // An X server draws nothing of a new window until it has first exposed it; SDL's
  // Wayland window is configured, ready to show a picture, when it is made.
  bool firstExposurePending_ = false;
  StandardInput input_;
  ReadableWatch inputWatch_;
  KeyPositionTranslator keys_;
  std::deque<KeyEvent> keyQueue_;
  std::vector<KeyEvent> translated_;
  std::optional<EndReason> endReason_;
  uint64_t lastPumpClocks_ = 0;
  bool sdlUp_ = false;
};

uint8_t lockFlagsOf(unsigned mods) {
  uint8_t flags = 0;
  if (mods & KMOD_NUM) flags |= kFlagNumLock;
  if (mods & KMOD_CAPS) flags |= kFlagCapsLock;
  return flags;
}

// The lock states SDL keeps, as they stood before the key. SDL has already toggled a
// lock key's own state when its press arrives, so for that press the state before is
// the other one.
uint8_t sdlLocksBefore(const SDL_KeyboardEvent& key) {
  uint8_t locks = lockFlagsOf(key.keysym.mod);
  if (key.type == SDL_KEYDOWN && key.repeat == 0) {
    if (key.keysym.scancode == SDL_SCANCODE_NUMLOCKCLEAR) locks ^= kFlagNumLock;
    if (key.keysym.scancode == SDL_SCANCODE_CAPSLOCK) locks ^= kFlagCapsLock;
  }
  return locks;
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

// The host whose sound a lost display connection silences; there is one at a time.
DesktopHost* liveHost = nullptr;

bool DesktopHost::open(std::string& error) {
  catchXFaults();
  quietLibrariesThroughTheEnvironment();
  nameWindowsForTheDesktop();
  SDL_SetHint(SDL_HINT_APP_NAME, "keytoy");
  // A close of the window is told apart from a signal, which SDL reports as a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The end signals are the host's own (end_signals.h): SDL would take SIGINT and
  // SIGTERM but leave SIGHUP, the end of the terminal or session, to kill the toy.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL holds the screen saver off from its start unless told otherwise; only full
  // screen does (sdl_video.cpp).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, options_.window ? "1" : "0");
  if (!options_.window) {
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    // A toy that iconified itself on a loss of focus would let go of its grabs and be
    // gone from the screen; it takes the focus back instead.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  }
  std::string noDriver;
  if (!chooseVideoDriver(!options_.window, noDriver)) {
    error = "cannot open a display: " + noDriver;
    return false;
  }
  // What the libraries say while the display opens waits until it is open, so that a
  // server's refusal can be told in the toy's one line instead of a line of its own.
  HeldStderr librariesSaid;
  waylandCompositor_ = waylandCompositorProcess();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = cannotOpenADisplay(SDL_GetError(), librariesSaid);
    return false;
  }
  sdlUp_ = true;
  // With no display SDL falls back to drawing off screen, which nobody would see; those
  // drivers are taken only when asked for by name (the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string driverName = driver ? driver : "";
  if ((driverName == "offscreen" || driverName == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = cannotOpenADisplay("none found (DISPLAY and WAYLAND_DISPLAY reach no server)",
                               librariesSaid);
    return false;
  }
  librariesSaid.letThrough();
  // Only a window someone can see keeps keys from another copy of the toy.
  bool visible = driverName != "offscreen" && driverName != "dummy";
  firstExposurePending_ = driverName == "x11";
  if (visible && !takeTheOneCopyLock()) {
    error = "already running in this desktop session";
    return false;
  }
  wakeEventType_ = SDL_RegisterEvents(1);
  uint32_t wakeType = wakeEventType_;
  auto wake = [wakeType] {
    SDL_Event event{};
    event.type = wakeType;
    SDL_PushEvent(&event);
  };
  if (endSignalsCaughtEarly_) {
    endSignals_->startWaking(wake);
  } else {
    endSignals_->install(wake);
  }
  if (!input_.isConsole()) inputWatch_.start(STDIN_FILENO, wake);
  // From the moment the window can be seen, the end of the session ends the toy as the
  // quit key does: the window is shown before the rest of the display is set up.
  liveHost = this;
  onDisplayConnectionLost(displayConnectionLost);
  std::string reason;
  if (!video_.open(options_.window, reason)) {
    error = "cannot open a display: " + reason;
    return false;
  }
  keepGoingWhenLost(video_.window());
  // Keys are read as keys; no input method should pop up over the picture.
  SDL_StopTextInput();
  // On X11 this also turns on the window system's events, which tell of a window
  // destroyed from outside.
  lockLights_.attach(video_.window());
  quietSoundLibrary();
  if (driverName == "wayland") {
    // A Wayland window asks to keep the desktop's shortcuts only when the compositor
    // first focuses it, which the toy learns in its event pumps; a device opening with
    // the first tone would hold them back while a child's Alt+Tab still works. So the
    // device opens now, before there is anything to answer.
    sound_.openNow();
  }
  // Elsewhere the sound device opens with the first tone, once the picture drawn before
  // it is shown: a slow sound device, or a missing one, never holds the first picture
  // back.
  pictureBeforeSound_ = true;
  if (!options_.window) {
    // On X11 the window is on the display SDL placed it on from the start.
    if (driverName != "wayland") coverBesideTheToy();
    inputLock_.engage(video_.window(), realClocks());
  }
  // The run starts now, with the window up: a given --clock then picks the same scenes
  // as it does headless, however long the display took to open.
  clock_ = DesktopClock(options_.clockCentiseconds);
  if (!options_.window && driverName == "wayland")
    coverDueClocks_ = realClocks() + kPlacementLimitClocks;
  inputLock_.checkSoon();
  return true;
}

bool DesktopHost::takeTheOneCopyLock() {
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

void DesktopHost::windowDestroyed() {
  // SDL's requests about the old window fail quietly from now on (x_faults.h), and its
  // end waits for no word of the server's.
  tellSdlTheXWindowIsUnmapped(video_.window());
  if (options_.window) {
    requestEnd(EndReason::Close);
    return;
  }
  inputLock_.release();
  lockLights_.detach();
  keys_.releaseAll(translated_);
  video_.close();
  std::string reason;
  if (!video_.open(false, reason)) {
    message("cannot show the window again: " + reason);
    requestEnd(EndReason::Close);
    return;
  }
  lockLights_.attach(video_.window());
  inputLock_.engage(video_.window(), realClocks());
  inputLock_.checkSoon();
}

void DesktopHost::displayConnectionLost() {
  // The desktop session is over and nothing more can be drawn or read. The run ends as
  // the quit key ends it, silent and with status 0; there is no way back into the
  // program through the display library's frames, so it ends here.
  if (liveHost) liveHost->sound_.close();
  std::_Exit(0);
}

void DesktopHost::release() {
  inputLock_.release();
  lockLights_.detach();
  if (liveHost == this) {
    onDisplayConnectionLost(nullptr);
    liveHost = nullptr;
  }
  endSignals_->stopWaking();
  inputWatch_.stop();
  sound_.close();
  covers_.close();
  video_.close();
  if (sdlUp_) {
    if (sound_.abandoned()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
      SDL_Quit();
    }
    sdlUp_ = false;
  }
  instance_.release();
}

void DesktopHost::showBeforeSoundOpens() {
  // A new X window shows nothing drawn into it before the server first exposes it;
  // that comes a few milliseconds after the window opened.
  const uint64_t until = realClocks() + kFirstExposureLimitClocks;
  while (firstExposurePending_ && realClocks() < until) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, millisecondsCovering(until - realClocks())))
      handleEvent(event);
  }
  pumpEvents();
  video_.presentChanges(realClocks());
}

int DesktopHost::shutDown(int status, EndReason /*reason*/) {
  release();
  if (!sound_.abandoned()) return status;
  // The C library's exit runs the libraries' exit handlers and flushes every open
  // stream, and either may wait on the stuck device as well; so the process ends here,
  // with its own output written.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

bool DesktopHost::nextInput(HostInput& input) {
  if (endSignals_->requested()) requestEnd(EndReason::Signal);
  if (keyQueue_.empty() && !endReason_ && realClocks() - lastPumpClocks_ >= kPumpIntervalClocks)
    pumpEvents();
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
  if (std::optional<uint8_t> locks = lockLights_.now()) return *locks;
  // SDL learns the lock states from the window system's first events.
  pumpEvents();
  return lockFlagsOf(SDL_GetModState());
}

void DesktopHost::requestEnd(EndReason reason) {
  if (!endReason_) endReason_ = reason;
}

void DesktopHost::coverBesideTheToy() {
  coverDueClocks_ = kNoDeadline;
  covers_.cover(video_.window());
}

bool DesktopHost::pumpEvents() {
  lastPumpClocks_ = realClocks();
  bool news = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) news |= handleEvent(event);
  if (realClocks() >= coverDueClocks_) coverBesideTheToy();
  return news;
}

bool DesktopHost::handleEvent(const SDL_Event& event) {
  translated_.clear();
  lockLights_.see(event);
  if (covers_.takenAway(event)) coverDueClocks_ = realClocks();
  if (destroysXWindow(event, video_.window())) {
    windowDestroyed();
    keyQueue_.insert(keyQueue_.end(), translated_.begin(), translated_.end());
    return endReason_.has_value() || !translated_.empty();
  }
  if (event.type == wakeEventType_) {
    if (!endSignals_->requested()) return false;
    requestEnd(EndReason::Signal);
    return true;
  }
  switch (event.type) {
    case SDL_QUIT:
      // With quit-on-close off and no signal handlers of SDL's own, this is the end of
      // the desktop session.
      requestEnd(EndReason::Signal);
      return true;
    case SDL_WINDOWEVENT:
      // The covers of the other monitors only need painting again when the window
      // system lost their picture; what else happens to them is not the toy's business.
      if (covers_.isCover(event.window.windowID)) {
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) covers_.repaint();
        break;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          // Full screen, a close request is a child's Alt+F4 that got through; only an
          // adult's quit key ends the toy.
          if (!options_.window) break;
          requestEnd(EndReason::Close);
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keys_.releaseAll(translated_);
          inputLock_.focusLost();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          inputLock_.checkSoon();
          break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          keys_.releaseAll(translated_);
          inputLock_.checkSoon();
          break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          // The window is on a display SDL knows now, and it may be another one than
          // the covers were made beside.
          if (!options_.window &&
              (coverDueClocks_ != kNoDeadline ||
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
      break;
    case SDL_KEYDOWN:
      keys_.keyDown(event.key.keysym.scancode, (event.key.keysym.mod & KMOD_CTRL) != 0,
                    translated_);
      stampLocks(event.key);
      break;
    case SDL_KEYUP:
      keys_.keyUp(event.key.keysym.scancode, translated_);
      stampLocks(event.key);
      break;
    case SDL_DISPLAYEVENT:
      // A monitor came or went, or turned: cover the ones beside the toy as they are now.
      if (!options_.window) covers_.cover(video_.window());
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!event.adevice.iscapture)
        sound_.removed(SdlAudioDevices::removedDevice(event.adevice.which, sound_.openDeviceId()));
      break;
    default:
      break;
  }
  keyQueue_.insert(keyQueue_.end(), translated_.begin(), translated_.end());
  return !translated_.empty();
}

void DesktopHost::stampLocks(const SDL_KeyboardEvent& key) {
  uint8_t locks = lockLights_.forKey().value_or(sdlLocksBefore(key));
  for (KeyEvent& event : translated_) event.lockFlags = locks;
}

void DesktopHost::wait(uint64_t deadline) {
  for (;;) {
    sound_.look();
    bool news = pumpEvents();
    if (!input_.isConsole()) news |= input_.takeNews();
    if (endSignals_->requested()) requestEnd(EndReason::Signal);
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
    video_.presentIfDue(realClocks());
    inputLock_.checkIfDue(realClocks());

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
    for (uint64_t wakeAt :
         {lookAt, video_.nextPresentClocks(), inputLock_.nextCheckClocks(), coverDueClocks_}) {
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
