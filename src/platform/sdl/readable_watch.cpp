#include "platform/sdl/readable_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace keytoy {

namespace {

constexpr char kArmByte = 'a';
constexpr char kStopByte = 's';

void writeByte(int fd, char byte) {
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool ReadableWatch::start(int fd, std::function<void()> wake) {
  stop();
  int control[2];
  if (pipe2(control, O_CLOEXEC) != 0) return false;
  fd_ = fd;
  wake_ = std::move(wake);
  controlReadFd_ = control[0];
  controlWriteFd_ = control[1];
  armed_.store(false);
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    close(controlReadFd_);
    close(controlWriteFd_);
    controlReadFd_ = controlWriteFd_ = -1;
    return false;
  }
  watching_ = true;
  return true;
}

void ReadableWatch::stop() {
  if (!watching_) return;
  writeByte(controlWriteFd_, kStopByte);
  watcher_.join();
  close(controlReadFd_);
  close(controlWriteFd_);
  controlReadFd_ = controlWriteFd_ = -1;
  watching_ = false;
}

void ReadableWatch::arm() {
  if (!watching_ || armed_.exchange(true)) return;
  writeByte(controlWriteFd_, kArmByte);
}

void ReadableWatch::watch() {
  bool armed = false;
  for (;;) {
    // Disarmed, only the control pipe is watched: a descriptor that stays readable
    // while the program has not read it must not wake it over and over.
    pollfd fds[2] = {{controlReadFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(fds, armed ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) {
      char byte = 0;
      if (read(controlReadFd_, &byte, 1) <= 0 || byte == kStopByte) return;
      armed = true;
    }
    if (armed && fds[1].revents != 0) {
      armed = false;
      // Cleared before the wake, so that an arm() that comes after the program looked
      // and found nothing new is never lost.
      armed_.store(false);
      wake_();
    }
  }
}

}  // namespace keytoy
