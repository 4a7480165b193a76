#include "platform/sdl/held_stderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace keytoy {
namespace {

// Writes straight to descriptor 2, as the X library writes a server's refusal.
void say(const std::string& text) {
  ASSERT_EQ(write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(HeldStderr, WhatIsWrittenWhileHeldIsTakenOrLetThroughAndStderrComesBack) {
  // The test's own stderr is a file here, read back at the end.
  char path[] = "/tmp/keytoy-held-stderr-XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  std::fflush(stderr);
  int testStderr = dup(STDERR_FILENO);
  ASSERT_GE(testStderr, 0);
  dup2(file, STDERR_FILENO);

  std::string taken;
  {
    HeldStderr held;
    say("refused\n");
    taken = held.take();
  }
  say("after the take;");
  {
    HeldStderr held;
    say(" let through;");
    say(std::string(100000, 'x'));  // more than a pipe would hold
  }
  say(" after.");

  dup2(testStderr, STDERR_FILENO);
  close(testStderr);
  std::string reached(200000, '\0');
  ssize_t n = pread(file, reached.data(), reached.size(), 0);
  close(file);
  unlink(path);
  ASSERT_GE(n, 0);
  reached.resize(static_cast<size_t>(n));
  EXPECT_EQ(taken, "refused\n");
  EXPECT_EQ(reached, "after the take; let through;" + std::string(100000, 'x') + " after.");
}

}  // namespace
}  // namespace keytoy
