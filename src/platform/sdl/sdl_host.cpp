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
#include <future>
#include <thread>
#include <vector>

#include "platform/sdl/desktop_clock.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/input_lock.h"
#include "platform/sdl/lock_lights.h"
#include "platform/sdl/monitor_covers.h"
#include "platform/sdl/quiet_libraries.h"
#include "platform/sdl/readable_watch.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/single_instance.h"
#include "platform/sdl/wayland_probe.h"
#include "platform/sound_clock.h"
#include "platform/standard_input.h"

namespace keytoy {

namespace {

// Standard input that is not the console wakes a wait through its watcher; should the
// watcher's thread not start, waits look at it this often instead.
constexpr int32_t kInputLookMilliseconds = 10;
// The keyboard is looked at no more often than this outside waits: enough for any
// typist, and the program's many step boundaries do not each cost a trip to the server.
constexpr uint64_t kPumpIntervalClocks = kTimerHz / 1000;
// Closing a sound device waits for its thread, which a working device lets go within a
// buffer or two; one that has not after this long is stuck in its driver.
constexpr auto kSoundCloseLimit = std::chrono::milliseconds(500);
// After this long with nothing to play the sound device is closed, so that the toy
// costs no wake-ups while it waits for a key; the next tone opens it again.
constexpr uint64_t kSoundRestAfterClocks = 3 * kTimerHz;
// The longest the first sound waits for the window to be shown: an X server that never
// says so costs the first tone no more than this.
constexpr uint64_t kFirstExposureLimitClocks = kTimerHz / 10;
// A Wayland compositor may put a full-screen window on the output of its own choosing,
// the one the user is on, and SDL over SDL3 learns which only when the compositor says
// that the window entered it; until then it names its first display. The other
// monitors are covered once the toy's window is known to be somewhere, or after this
// long where SDL chose the output itself and never says so.
constexpr uint64_t kPlacementLimitClocks = kTimerHz / 2;

// Closes the device on a thread of its own and waits for it no longer than the limit.
// False when the close did not come back: the device is then left to the end of the
// process, which takes it away whatever its thread is doing.
bool closeWithinLimit(std::unique_ptr<SdlAudio> audio) {
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  try {
    std::thread([audio = std::move(audio), closed]() mutable {
      audio.reset();
      closed->set_value();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return done.wait_for(kSoundCloseLimit) == std::future_status::ready;
}

class DesktopHost final : public Host {
 public:
  explicit DesktopHost(const DesktopOptions& options)
      : options_(options), clock_(options.clockCentiseconds) {}
  ~DesktopHost() override { release(); }

  bool open(std::string& error);

  void showPicture(const Picture& picture) override { video_.setPicture(picture); }

  void soundQueued(const TimedSoundRecord& record) override {
    soundBusyUntilClocks_ = std::max(
        soundBusyUntilClocks_, (record.startPeriod + record.lengthPeriods) * kPlayerPeriodClocks);
    if (soundResting_) wakeSoundDevice();
    if (audio_ && sound_.onDevice()) audio_->queue(record);
  }
  void soundSilenced(uint64_t atClocks) override {
    soundBusyUntilClocks_ = std::min(soundBusyUntilClocks_, atClocks);
    if (audio_ && sound_.onDevice()) audio_->silence(atClocks);
  }
  uint64_t soundNowClocks() override;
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
  // What the sound device last reported; nothing without one.
  DeviceProgress soundDeviceProgress() const;
  // A wait's end on the sound timeline: reached at its deadline, or for another reason.
  bool soundReached(uint64_t deadline);
  void soundCatchUp();
  // Covers the monitors beside the toy's window, full screen, wherever it is now.
  void coverBesideTheToy();
  void soundDeviceLost();
  void soundDeviceStalled();
  uint64_t soundRestClocks();
  void restSoundDeviceIfQuiet();
  // Opening a sound device takes milliseconds, a missing one up to a tenth of a second:
  // the picture goes on screen first.
  void showBeforeSoundOpens();
  void wakeSoundDevice();
  // Opens the device with its position at the given clock of the sound timeline, and
  // puts the timeline on it; says so when there is none.
  void openSoundDevice(uint64_t fromClocks);
  void closeSoundDevice();
  // False when another copy runs on this desktop.
  bool takeTheOneCopyLock();
  void release();
  static void displayConnectionLost();

  DesktopOptions options_;
  DesktopClock clock_;
  SingleInstance instance_;
  EndSignals endSignals_;
  SdlVideo video_;
  MonitorCovers covers_;
  // When the covers are to be made without word of where the toy's window is; kNoDeadline
  // once they are made.
  uint64_t coverDueClocks_ = kNoDeadline;
  // Null without a sound device and once it is closed; kept, unused, after it stalled.
  std::unique_ptr<SdlAudio> audio_;
  // The sound device rests, closed, after a spell of silence: open, SDL's audio thread
  // wakes at every buffer even when there is nothing to play. soundBusyUntilClocks_ is
  // where on the sound timeline the last record queued ends.
  bool soundResting_ = false;
  uint64_t soundBusyUntilClocks_ = 0;
  // Until a device opens, the timeline runs on the monotonic clock from the run's start.
  SoundClock sound_{false, 0};
  // A device whose thread did not come back is left open, and SDL's audio is never
  // shut down, since that would wait for the thread too.
  bool audioAbandoned_ = false;
  bool soundStalled_ = false;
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

// The host whose sound a lost display connection silences; there is one at a time.
DesktopHost* liveHost = nullptr;

bool DesktopHost::open(std::string& error) {
  quietLibrariesThroughTheEnvironment();
  SDL_SetHint(SDL_HINT_APP_NAME, "keytoy");
  // A close of the window is told apart from a signal, which SDL reports as a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The end signals are the host's own (end_signals.h): SDL would take SIGINT and
  // SIGTERM but leave SIGHUP, the end of the terminal or session, to kill the toy.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a display: ") + SDL_GetError();
    return false;
  }
  sdlUp_ = true;
  // With no display SDL falls back to drawing off screen, which nobody would see; those
  // drivers are taken only when asked for by name (the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string driverName = driver ? driver : "";
  if ((driverName == "offscreen" || driverName == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    error = "cannot open a display: none found (DISPLAY and WAYLAND_DISPLAY reach no server)";
    return false;
  }
  // Only a window someone can see keeps keys from another copy of the toy.
  bool visible = driverName != "offscreen" && driverName != "dummy";
  firstExposurePending_ = driverName == "x11";
  if (visible && !takeTheOneCopyLock()) {
    error = "already running in this desktop session";
    return false;
  }
  wakeEventType_ = SDL_RegisterEvents(1);
  uint32_t wakeType = wakeEventType_;
  auto pushWake = [wakeType] {
    SDL_Event wake{};
    wake.type = wakeType;
    SDL_PushEvent(&wake);
  };
  endSignals_.install(pushWake);
  if (!input_.isConsole()) inputWatch_.start(STDIN_FILENO, pushWake);
  // From the moment the window can be seen, the end of the session ends the toy as the
  // quit key does: the window is shown before the rest of the display is set up.
  liveHost = this;
  onDisplayConnectionLost(displayConnectionLost);
  std::string reason;
  if (!video_.open(options_.window, reason)) {
    error = "cannot open a display: " + reason;
    return false;
  }
  // Keys are read as keys; no input method should pop up over the picture.
  SDL_StopTextInput();
  lockLights_.attach(video_.window());
  quietSoundLibrary();
  if (driverName == "wayland") {
    // A Wayland window asks to keep the desktop's shortcuts only when the compositor
    // first focuses it, which the toy learns in its event pumps; a device opening with
    // the first tone would hold them back while a child's Alt+Tab still works. So the
    // device opens now, before there is anything to answer.
    openSoundDevice(0);
  } else {
    // Elsewhere the sound device starts at rest and opens with the first tone, once the
    // picture drawn before it is shown: a slow sound device, or a missing one, never
    // holds the first picture back.
    soundResting_ = true;
  }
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
  // display, which a copy that sees no X display still finds.
  if (claim == SingleInstance::Claim::Claimed) session.x11Display.clear();
  return instance_.acquire(instanceLockPaths(session));
}

void DesktopHost::displayConnectionLost() {
  // The desktop session is over and nothing more can be drawn or read. The run ends as
  // the quit key ends it, silent and with status 0; there is no way back into the
  // program through the display library's frames, so it ends here.
  if (liveHost) liveHost->closeSoundDevice();
  std::_Exit(0);
}

void DesktopHost::release() {
  inputLock_.release();
  lockLights_.detach();
  if (liveHost == this) {
    onDisplayConnectionLost(nullptr);
    liveHost = nullptr;
  }
  endSignals_.stopWaking();
  inputWatch_.stop();
  closeSoundDevice();
  covers_.close();
  video_.close();
  if (sdlUp_) {
    if (audioAbandoned_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else {
      SDL_Quit();
    }
    sdlUp_ = false;
  }
  instance_.release();
}

DeviceProgress DesktopHost::soundDeviceProgress() const {
  DeviceProgress progress;
  if (!audio_) return progress;
  uint64_t atSteadyNanoseconds = 0;
  audio_->progress(progress.renderedClocks, atSteadyNanoseconds);
  progress.atMonotonicClocks = clock_.clocksAtSteady(atSteadyNanoseconds);
  return progress;
}

uint64_t DesktopHost::soundNowClocks() {
  uint64_t now = sound_.now(soundDeviceProgress(), realClocks());
  if (sound_.takeStall()) soundDeviceStalled();
  return now;
}

bool DesktopHost::soundReached(uint64_t deadline) {
  bool reached = sound_.reach(deadline, soundDeviceProgress(), realClocks());
  if (sound_.takeStall()) soundDeviceStalled();
  return reached;
}

void DesktopHost::soundCatchUp() {
  sound_.catchUp(soundDeviceProgress(), realClocks());
  if (sound_.takeStall()) soundDeviceStalled();
}

void DesktopHost::soundDeviceLost() {
  sound_.deviceGone(soundDeviceProgress(), realClocks());
  closeSoundDevice();
  message("sound is off: the sound device went away");
}

void DesktopHost::soundDeviceStalled() {
  soundStalled_ = true;
  // Should the device ever play again, it plays nothing more of the run.
  audio_->silence(soundDeviceProgress().renderedClocks);
  message("sound is off: the sound device stopped playing");
}

uint64_t DesktopHost::soundRestClocks() {
  if (!audio_ || !sound_.onDevice() || soundStalled_) return kNoDeadline;
  uint64_t quietUntil = soundBusyUntilClocks_ + kSoundRestAfterClocks;
  uint64_t soundNow = soundNowClocks();
  // The sound timeline runs at the rate of real time, so the rest is due this much later.
  return realClocks() + (quietUntil > soundNow ? quietUntil - soundNow : 0);
}

void DesktopHost::restSoundDeviceIfQuiet() {
  if (soundRestClocks() > realClocks()) return;
  // The timeline goes on from where the device stands, on the monotonic clock, until a
  // record wakes the device again.
  sound_.deviceGone(soundDeviceProgress(), realClocks());
  closeSoundDevice();
  soundResting_ = !audioAbandoned_;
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

void DesktopHost::wakeSoundDevice() {
  soundResting_ = false;
  // The sound timeline stands still from here until the device plays, so the tone that
  // woke it is heard whole.
  const uint64_t from = soundNowClocks();
  showBeforeSoundOpens();
  openSoundDevice(from);
}

void DesktopHost::openSoundDevice(uint64_t fromClocks) {
  audio_ = std::make_unique<SdlAudio>();
  std::string reason;
  if (!audio_->open(options_.volumePercent, fromClocks, reason)) {
    audio_.reset();
    message("sound is off: " + reason);
    return;
  }
  sound_ = SoundClock(true, audio_->bufferClocks(), fromClocks, realClocks());
}

void DesktopHost::closeSoundDevice() {
  if (!audio_) return;
  if (soundStalled_) {
    // Deliberately never freed, since the device may still call back into it.
    [[maybe_unused]] SdlAudio* leftOpen = audio_.release();
  } else if (closeWithinLimit(std::move(audio_))) {
    return;
  }
  audioAbandoned_ = true;
}

int DesktopHost::shutDown(int status, EndReason /*reason*/) {
  release();
  if (!audioAbandoned_) return status;
  // The C library's exit runs the libraries' exit handlers and flushes every open
  // stream, and either may wait on the stuck device as well; so the process ends here,
  // with its own output written.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

bool DesktopHost::nextInput(HostInput& input) {
  if (endSignals_.requested()) requestEnd(EndReason::Signal);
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
  if (event.type == wakeEventType_) {
    if (!endSignals_.requested()) return false;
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
      if (!event.adevice.iscapture && audio_ && event.adevice.which == audio_->deviceId())
        soundDeviceLost();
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
    if (audio_) audio_->flush();
    bool news = pumpEvents();
    if (!input_.isConsole()) news |= input_.takeNews();
    if (endSignals_.requested()) requestEnd(EndReason::Signal);
    if (news || endReason_) {
      soundCatchUp();
      return;
    }
    video_.presentIfDue(realClocks());
    inputLock_.checkIfDue(realClocks());
    restSoundDeviceIfQuiet();

    if (soundReached(deadline)) return;
    // The timeline runs at the rate of real time while the device keeps up, so sleeping
    // until the deadline lands on it; the next pass sleeps what is left when a callback
    // came late. Waking on every buffer would cost power for nothing; the sound clock
    // only adds a look once per stall limit, to see the device move.
    uint64_t monotonicNow = realClocks();
    uint64_t lookAt = sound_.nextLookClocks(deadline, monotonicNow);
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
    for (uint64_t wakeAt : {lookAt, video_.nextPresentClocks(), inputLock_.nextCheckClocks(),
                            soundRestClocks(), coverDueClocks_}) {
      if (wakeAt != kNoDeadline)
        shorten(wakeAt > monotonicNow ? millisecondsCovering(wakeAt - monotonicNow) : 1);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) && handleEvent(event)) {
      soundCatchUp();
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Host> makeDesktopHost(const DesktopOptions& options, std::string& error) {
  auto host = std::make_unique<DesktopHost>(options);
  if (!host->open(error)) return nullptr;
  return host;
}

}  // namespace keytoy
