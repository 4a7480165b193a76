#include "platform/posix/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace keytoy {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    closeWriteEnd();
    close(fds_[0]);
  }
  int readEnd() const { return fds_[0]; }
  void write(const char* text) { ASSERT_GT(::write(fds_[1], text, strlen(text)), 0); }
  void closeWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(StandardInput, CharacterDevicesAreTheConsoleFilesAndPipesNot) {
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  EXPECT_TRUE(StandardInput(null).isConsole());
  close(null);

  Pipe pipe;
  EXPECT_FALSE(StandardInput(pipe.readEnd()).isConsole());

  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(StandardInput(fileno(file)).isConsole());
  std::fclose(file);
}

TEST(StandardInput, ReadsBytesWithoutBlockingThenTheEnd) {
  Pipe pipe;
  StandardInput input(pipe.readEnd());
  EXPECT_EQ(input.readByte(), InputByte::None);
  pipe.write("a\xff");
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('a'));
  EXPECT_EQ(input.readByte(), static_cast<InputByte>(0xFF));
  EXPECT_EQ(input.readByte(), InputByte::None);
  pipe.closeWriteEnd();
  EXPECT_EQ(input.readByte(), InputByte::End);
  EXPECT_EQ(input.readByte(), InputByte::End);
}

TEST(StandardInput, TellsAWaitOnceAboutEachArrival) {
  Pipe pipe;
  StandardInput input(pipe.readEnd());
  EXPECT_FALSE(input.takeNews());
  pipe.write("xy");
  EXPECT_TRUE(input.takeNews());
  EXPECT_FALSE(input.takeNews());  // the program has not read yet: no news again
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('x'));
  EXPECT_TRUE(input.takeNews());  // y is still waiting
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('y'));
  EXPECT_FALSE(input.takeNews());
  pipe.closeWriteEnd();
  EXPECT_TRUE(input.takeNews());  // the end is news too
  EXPECT_FALSE(input.takeNews());
}

// A wait needs the descriptor to wake it only while nothing is waiting that it has not
// been told of: a byte told of and not yet read must not wake every later wait.
TEST(StandardInput, AWaitsForBytesOnlyWhenNothingUntoldIsThere) {
  Pipe pipe;
  StandardInput input(pipe.readEnd());
  EXPECT_FALSE(input.takeNews());
  EXPECT_TRUE(input.awaitingBytes());
  pipe.write("xy");
  EXPECT_TRUE(input.takeNews());
  EXPECT_FALSE(input.awaitingBytes());  // told of x, which the program has not read
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('x'));
  EXPECT_FALSE(input.awaitingBytes());  // y is there, untold
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('y'));
  EXPECT_TRUE(input.awaitingBytes());
  pipe.closeWriteEnd();
  EXPECT_TRUE(input.takeNews());
  EXPECT_FALSE(input.awaitingBytes());  // nothing comes after the end

  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  EXPECT_FALSE(StandardInput(null).awaitingBytes());  // the console wakes SDL itself
  close(null);
}

TEST(StandardInput, AWaitForNewsEndsWhenAByteArrivesDuringIt) {
  Pipe pipe;
  StandardInput input(pipe.readEnd());
  EXPECT_FALSE(input.takeNews(1));  // nothing comes
  std::thread writer([&pipe] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pipe.write("z");
  });
  // Far longer than the writer takes, so that only a wait that misses the byte fails.
  EXPECT_TRUE(input.takeNews(60000));
  writer.join();
  EXPECT_EQ(input.readByte(), static_cast<InputByte>('z'));
}

}  // namespace
}  // namespace keytoy
