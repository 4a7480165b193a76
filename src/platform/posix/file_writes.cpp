#include "platform/posix/file_writes.h"

#include <unistd.h>

#include <cerrno>

namespace keytoy {

size_t writeWhole(int fd, const void* data, size_t size, int& error, off_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = offset < 0
                    ? ::write(fd, bytes + done, size - done)
                    : ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that takes nothing without saying why has run out of room.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  return done;
}

}  // namespace keytoy
