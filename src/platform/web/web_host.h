// The browser back end: the page's canvas, its keyboard events and its AudioWorklet,
// brought together behind the interface the core knows. The program runs on the page's
// own thread; every wait gives the page back its event loop (ASYNCIFY), and a key, a
// resize or the end of the wait's time wakes the program again. The page's script
// (web/page.js) does what only a page can: the canvas, full screen, the Keyboard Lock,
// the AudioContext and the end screen.
//
// This header is free of emscripten, so that the entry point is plain C++.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/sound_trace.h"
#include "platform/web/page_keyboard.h"
#include "platform/web/worklet_clock.h"

namespace keytoy {

struct WebOptions {
  std::optional<uint32_t> clockCentiseconds;  // ?clock=: the time of day at start
  bool trace = false;                         // ?trace: log the run's trace lines
};

// The whole value of a parameter in the page's address, as UTF-8 bytes (a NUL among
// them too, from "%00"); empty for a bare flag such as "?trace", none when it is absent.
std::optional<std::string> pageAddressParameter(const std::string& name);
// Shows one line on the page in place of the toy, for an address it cannot start with.
void showPageProblem(const std::string& text);

class WebHost final : public Host {
 public:
  explicit WebHost(const WebOptions& options);

  // Time 0 of a new run: the first, or one started again from the end screen.
  void beginRun();
  // After a run has ended: waits, showing the end screen, until someone asks the page
  // to start again.
  void waitForStartAgain();

  void showPicture(const Picture& picture) override;
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override;
  void soundSilenced(uint64_t atClocks) override;

  bool nextInput(HostInput& input) override;
  // A browser tells the lock states only with an event, so they are off until the
  // first key brings them.
  uint8_t initialLockFlags() override { return 0; }

  // The program keeps one timeline for its clock and its sound, as on virtual time: it
  // moves on only in waits, and a wait for a deadline ends with the program exactly
  // there, however late the page's timer woke it (worklet_clock.h).
  uint64_t nowClocks() override;
  uint32_t timeOfDayCentiseconds() override;
  uint64_t clockStepClocks(uint32_t steps) override;
  void waitUntil(uint64_t deadlineClocks) override;

  void keyRead(const std::string& key) override;
  void message(const std::string& text) override;
  int shutDown(int status, EndReason reason) override;

 private:
  // The page's monotonic clock since the run's start, which the worklet's sound follows.
  uint64_t pageClocks();
  // Takes what the page has queued; true when something the program waits for came.
  bool takePageEvents();
  void writeSoundTrace();
  void writeTraceLine(const std::string& text);
  uint64_t periodNow() { return nowClocks() / kPlayerPeriodClocks; }

  WebOptions options_;
  double startMilliseconds_ = 0;
  PageKeyboard keyboard_;
  std::deque<KeyEvent> keyQueue_;
  std::vector<KeyEvent> translated_;
  std::vector<uint8_t> rgba_;
  SoundClock sound_ = workletSoundClock();
  SoundTrace soundTrace_;
  bool startAgain_ = false;
};

}  // namespace keytoy
