// The desktop host's place in the desktop session: the one copy per desktop, the end
// signals and the event through which they (and the standard input's watcher) wake the
// host's waits, and the endings that cannot go back through the program: the end of the
// session's display, and an end past a sound device stuck in its driver. SDL-free
// header.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sdl/end_signals.h"
#include "platform/sdl/single_instance.h"

namespace keytoy {

class DesktopSession {
 public:
  // Given end signals already caught (main catches them before anything else) are the
  // session's from now on; without, it catches them itself in startWaking().
  explicit DesktopSession(std::unique_ptr<EndSignals> caughtEndSignals);
  ~DesktopSession() { release(); }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // Before SDL takes the display: learns the Wayland display's compositor, which SDL
  // would hide once it has the display's socket.
  void learnTheCompositor();
  // False when another copy runs on this desktop; the claims are held until release().
  bool takeTheOneCopyLock();

  // On SDL's started video: from now on a signal wakes the host's wait with an event of
  // its own type.
  void startWaking();
  // Pushes the wake event; any thread may.
  std::function<void()> waker() const;
  // Whether the event is the session's wake event.
  bool wakes(uint32_t eventType) const {
    return wakeEventType_ != 0 && eventType == wakeEventType_;
  }
  // True once an end signal has come.
  bool endRequested() const { return endSignals_->requested(); }

  // From the moment the window can be seen, the end of the display's connection (the end
  // of the desktop session) ends the toy as the quit key does, silent and with status 0:
  // silence runs first.
  void endWithTheDisplay(std::function<void()> silence);

  // Stops waking, and lets the display go without the toy.
  void stopWaking();
  // stopWaking(), and lets go of the one-copy claims: the last of the host's end.
  void release();

  // Ends the process with the status, its own output written, without the C library's
  // exit: its exit handlers and stream flushes may wait on a sound device stuck in its
  // driver as well.
  [[noreturn]] static void endPastAStuckDevice(int status);

 private:
  static void displayConnectionLost();

  SingleInstance instance_;
  // The Wayland display's compositor, learnt before SDL takes the display; 0 where none.
  pid_t waylandCompositor_ = 0;
  bool endSignalsCaughtEarly_;
  std::unique_ptr<EndSignals> endSignals_;
  uint32_t wakeEventType_ = 0;
  std::function<void()> silence_;
};

}  // namespace keytoy
