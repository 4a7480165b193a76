// The signals that ask the toy to end: SIGTERM and SIGINT (a kill, Ctrl+C in the
// terminal it was started from) and SIGHUP (the terminal or the desktop session went
// away). A handler may do almost nothing, so it only marks the request and writes a
// byte into a pipe; a small watcher thread wakes on that byte and calls the wake
// function, which may do what a signal handler may not (the desktop host pushes an
// event that ends the program's wait). SDL-free.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace keytoy {

class EndSignals {
 public:
  EndSignals() = default;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  ~EndSignals() { stopWaking(); }

  // Takes over the three signals, unmarked; from then on each one is marked. They stay
  // caught until uninstall(), or else until the process ends: a second signal that
  // comes while the toy shuts down after the first (a desktop session that ends sends
  // SIGHUP, then SIGTERM) must not end the process with another status than the toy's
  // own. It takes no time, so that a signal that comes while the toy starts is the
  // toy's from its first moment.
  void catchSignals();
  // Starts the watcher, which calls wake for each signal from now on, and at once for
  // one that came since the signals were caught. At most one EndSignals wakes at a
  // time. False when the pipe or the thread cannot be made.
  bool startWaking(std::function<void()> wake);
  // catchSignals(), then startWaking().
  bool install(std::function<void()> wake);
  // Stops the watcher; the signals stay caught, and are only marked from then on.
  void stopWaking();
  // Stops the watcher and gives the signals back to the handlers they had before the
  // first install().
  void uninstall();

  // True once one of the signals has come since install().
  bool requested() const;

 private:
  void watch();

  std::function<void()> wake_;
  std::thread watcher_;
  int stopReadFd_ = -1;  // a byte written to stopWriteFd_ ends the watcher
  int stopWriteFd_ = -1;
  bool waking_ = false;
};

}  // namespace keytoy
