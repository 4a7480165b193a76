// Standard input that is not the console cannot wake an SDL wait by itself. A small
// watcher thread waits on the descriptor instead and calls the wake function (the
// desktop host pushes an event that ends its wait) once the descriptor can be read, so
// that a wait sleeps until its deadline or a byte, rather than waking every few
// milliseconds to look. It wakes once per arm(): bytes that came and are not yet read
// by the program do not wake every wait after them. SDL-free.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace keytoy {

class ReadableWatch {
 public:
  ReadableWatch() = default;
  ReadableWatch(const ReadableWatch&) = delete;
  ReadableWatch& operator=(const ReadableWatch&) = delete;
  ~ReadableWatch() { stop(); }

  // Watches the descriptor, which stays the caller's. False when the pipe or the thread
  // cannot be made.
  bool start(int fd, std::function<void()> wake);
  void stop();
  bool watching() const { return watching_; }

  // The next time the descriptor can be read (has bytes, its end or an error), the
  // watcher calls the wake function once. Arming an armed watch changes nothing.
  void arm();

 private:
  void watch();

  int fd_ = -1;
  std::function<void()> wake_;
  std::thread watcher_;
  std::atomic<bool> armed_{false};
  int controlReadFd_ = -1;  // a byte here arms the watcher or, at its end, stops it
  int controlWriteFd_ = -1;
  bool watching_ = false;
};

}  // namespace keytoy
