#include "platform/posix/standard_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace keytoy {

bool isConsole(int fd) {
  struct stat status{};
  if (fstat(fd, &status) != 0) return true;
  return !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

StandardInput::StandardInput(int fd) : fd_(fd), console_(keytoy::isConsole(fd)) {}

bool StandardInput::fill(int waitMilliseconds) {
  if (next_ < size_ || ended_) return true;
  pollfd waiting{fd_, POLLIN, 0};
  if (poll(&waiting, 1, waitMilliseconds) <= 0) return false;
  // poll said the read will not block: there are bytes, or the end, or an error.
  ssize_t count = read(fd_, buffer_.data(), buffer_.size());
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (count <= 0) {
    ended_ = true;
    return true;
  }
  next_ = 0;
  size_ = static_cast<size_t>(count);
  return true;
}

InputByte StandardInput::readByte() {
  told_ = false;
  if (!fill()) return InputByte::None;
  if (next_ < size_) return static_cast<InputByte>(buffer_[next_++]);
  return InputByte::End;
}

bool StandardInput::takeNews(int waitMilliseconds) {
  if (told_ || !fill(waitMilliseconds)) return false;
  told_ = true;
  return true;
}

}  // namespace keytoy
