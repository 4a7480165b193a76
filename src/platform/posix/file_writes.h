// Writing to files so that a failure is never missed: every byte is handed over until
// the file takes no more, and the caller learns how much it took and why it stopped.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace keytoy {

// Writes the bytes at the file's position, or at the offset when one is given, going on
// after interrupted and short writes. Returns how many reached the file; when that is
// not all of them, error is set to the cause (an errno value).
size_t writeWhole(int fd, const void* data, size_t size, int& error, off_t offset = -1);

}  // namespace keytoy
