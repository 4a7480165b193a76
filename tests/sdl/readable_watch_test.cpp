#include "platform/sdl/readable_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace keytoy {
namespace {

// A watch on a pipe of the test's own that counts its wakes.
class ReadableWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    ASSERT_TRUE(watch_.start(fds_[0], [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++wakes_;
      woken_.notify_all();
    }));
  }
  void TearDown() override {
    watch_.stop();
    close(fds_[0]);
    closeWriteEnd();
  }

  void writeByte() { ASSERT_EQ(write(fds_[1], "k", 1), 1); }
  void closeWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // True once the watch has woken that many times; a generous limit only keeps a
  // broken watch from hanging the test.
  bool wokenTimes(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return woken_.wait_for(lock, std::chrono::seconds(10), [&] { return wakes_ >= count; });
  }
  int wakes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakes_;
  }

  int fds_[2] = {-1, -1};
  ReadableWatch watch_;
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

// The byte stays unread in the pipe all along, as a byte the program has been told of
// but not yet read stays in its buffer: each arm gives one wake, and no more come of it.
TEST_F(ReadableWatchTest, WakesOncePerArmWhileTheByteStaysUnread) {
  writeByte();
  watch_.arm();
  ASSERT_TRUE(wokenTimes(1));
  watch_.arm();
  ASSERT_TRUE(wokenTimes(2));
  watch_.stop();  // joins the watcher: every wake it would make has been made
  EXPECT_EQ(wakes(), 2);
}

// An armed watch sleeps until the descriptor has something: a byte, or its end.
TEST_F(ReadableWatchTest, AnArmedWatchWakesForAByteAndForTheEnd) {
  watch_.arm();
  watch_.arm();  // arming twice asks for one wake
  writeByte();
  ASSERT_TRUE(wokenTimes(1));
  char byte = 0;
  ASSERT_EQ(read(fds_[0], &byte, 1), 1);
  watch_.arm();
  closeWriteEnd();
  ASSERT_TRUE(wokenTimes(2));
  watch_.stop();
  EXPECT_EQ(wakes(), 2);
}

// Without an arm nothing wakes, however readable the descriptor is; and a watch that is
// armed with nothing to read stops at once, without a wake.
TEST_F(ReadableWatchTest, NothingWakesWithoutAnArmAndStopEndsAnArmedWatch) {
  writeByte();
  watch_.stop();
  EXPECT_EQ(wakes(), 0);
  char byte = 0;
  ASSERT_EQ(read(fds_[0], &byte, 1), 1);
  ASSERT_TRUE(watch_.start(fds_[0], [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
  }));
  watch_.arm();
  watch_.stop();
  EXPECT_EQ(wakes(), 0);
  EXPECT_FALSE(watch_.watching());
}

}  // namespace
}  // namespace keytoy
