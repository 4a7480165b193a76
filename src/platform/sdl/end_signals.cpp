#include "platform/sdl/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keytoy {

namespace {

constexpr int kEndSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the handler, which can reach nothing else. Lock-free atomics and write()
// are all a handler may use.
std::atomic<bool> signalled{false};
std::atomic<int> signalWriteFd{-1};
int signalReadFd = -1;
// The handlers from before the signals were first caught, and whether they are now.
struct sigaction originalActions[3]{};
bool caught = false;

void onEndSignal(int /*signal*/) {
  int savedErrno = errno;
  signalled.store(true);
  int fd = signalWriteFd.load();
  if (fd >= 0) {
    char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void closeBoth(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

void EndSignals::catchSignals() {
  static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
  signalled.store(false);
  struct sigaction action{};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  // Restarting keeps the program's own blocking calls from failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i)
    sigaction(kEndSignals[i], &action, caught ? nullptr : &originalActions[i]);
  caught = true;
}

bool EndSignals::install(std::function<void()> wake) {
  stopWaking();
  catchSignals();
  return startWaking(std::move(wake));
}

bool EndSignals::startWaking(std::function<void()> wake) {
  stopWaking();
  int signalPipe[2];
  int stopPipe[2];
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (pipe2(stopPipe, O_CLOEXEC) != 0) {
    closeBoth(signalPipe);
    return false;
  }
  signalReadFd = signalPipe[0];
  signalWriteFd.store(signalPipe[1]);
  stopReadFd_ = stopPipe[0];
  stopWriteFd_ = stopPipe[1];
  wake_ = std::move(wake);
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    signalWriteFd.store(-1);
    closeBoth(signalPipe);
    closeBoth(stopPipe);
    return false;
  }
  waking_ = true;
  // A signal that came before there was a pipe to write to wakes the watcher now.
  if (signalled.load()) {
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
  }
  return true;
}

void EndSignals::uninstall() {
  stopWaking();
  if (!caught) return;
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &originalActions[i], nullptr);
  caught = false;
}

void EndSignals::stopWaking() {
  if (!waking_) return;
  char byte = 0;
  while (write(stopWriteFd_, &byte, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
  int writeFd = signalWriteFd.exchange(-1);
  close(writeFd);
  close(signalReadFd);
  close(stopReadFd_);
  close(stopWriteFd_);
  signalReadFd = stopReadFd_ = stopWriteFd_ = -1;
  waking_ = false;
}

bool EndSignals::requested() const {
  return signalled.load();
}

void EndSignals::watch() {
  pollfd fds[2] = {{signalReadFd, POLLIN, 0}, {stopReadFd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      char bytes[64];
      while (read(signalReadFd, bytes, sizeof bytes) > 0) {
      }
      wake_();
    }
  }
}

}  // namespace keytoy
