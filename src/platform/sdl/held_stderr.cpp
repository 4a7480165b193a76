#include "platform/sdl/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/file_writes.h"

namespace keytoy {

HeldStderr::HeldStderr() {
  // A file rather than a pipe: a pipe that nobody reads would stop a writer once full.
  int held = memfd_create("keytoy-stderr", MFD_CLOEXEC);
  if (held < 0) return;
  std::fflush(stderr);
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(held);
    return;
  }
  saved_ = saved;
  held_ = held;
}

HeldStderr::~HeldStderr() {
  letThrough();
}

std::string HeldStderr::take() {
  if (held_ < 0) return "";
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  off_t at = 0;
  while ((n = pread(held_, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(held_);
  held_ = -1;
  return text;
}

void HeldStderr::letThrough() {
  std::string text = take();
  // Lost, as every message is, when stderr takes nothing.
  int ignored = 0;
  writeWhole(STDERR_FILENO, text.data(), text.size(), ignored);
}

}  // namespace keytoy
