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
  ~EndSignals() { uninstall(); }

  // Takes over the three signals until uninstall(). At most one EndSignals is installed
  // at a time. False when the pipe or the thread cannot be made.
  bool install(std::function<void()> wake);
  // Gives the signals back to the handlers they had and stops the watcher.
  void uninstall();

  // True once one of the signals has come since install().
  bool requested() const;

 private:
  void watch();

  std::function<void()> wake_;
  std::thread watcher_;
  int stopReadFd_ = -1;  // a byte written to stopWriteFd_ ends the watcher
  int stopWriteFd_ = -1;
  struct sigaction previous_[3]{};
  bool installed_ = false;
};

}  // namespace keytoy
