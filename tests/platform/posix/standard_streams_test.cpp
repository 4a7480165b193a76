#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace keytoy {
namespace {

// In a child process of its own, since the test's own descriptors must stay: closes the
// given ones, opens a pipe on the others, and reports in its exit status what it found
// afterwards. Bit 0: a descriptor is not open; bit 1: a closed one is not /dev/null, or
// not readable or writable as a standard one must be; bit 2: an open one was replaced;
// bit 3: the next file opened takes one of the three.
int runWithClosed(const std::vector<int>& closed) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) _exit(64);
    struct stat pipeStatus{};
    fstat(pipeFds[0], &pipeStatus);
    for (int fd = 0; fd <= 2; ++fd) dup2(fd == 0 ? pipeFds[0] : pipeFds[1], fd);
    close(pipeFds[0]);
    close(pipeFds[1]);
    for (int fd : closed) close(fd);
    openClosedStandardDescriptors();

    struct stat null{};
    stat("/dev/null", &null);
    int faults = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat status{};
      if (fstat(fd, &status) != 0) {
        faults |= 1;
        continue;
      }
      bool wasClosed = false;
      for (int c : closed) wasClosed |= c == fd;
      int access = fcntl(fd, F_GETFL) & O_ACCMODE;
      if (wasClosed && (status.st_rdev != null.st_rdev || !S_ISCHR(status.st_mode) ||
                        access != (fd == 0 ? O_RDONLY : O_WRONLY)))
        faults |= 2;
      if (!wasClosed && status.st_ino != pipeStatus.st_ino) faults |= 4;
    }
    int next = open("/dev/null", O_RDONLY);
    if (next <= 2) faults |= 8;
    _exit(faults);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesGetDevNullAndOpenOnesStay) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string names;
    for (int fd : closed) names += std::to_string(fd) + " ";
    EXPECT_EQ(runWithClosed(closed), 0) << "closed: " << names;
  }
}

}  // namespace
}  // namespace keytoy
