#include "platform/sdl/end_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace keytoy {
namespace {

// Each end signal is marked and wakes the watcher; afterwards the signal has its
// handler from before again.
TEST(EndSignals, EachEndSignalIsMarkedAndWakesTheWaitThenItsOldHandlerIsBack) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    EndSignals endSignals;
    ASSERT_TRUE(endSignals.install([&] {
      std::lock_guard<std::mutex> lock(mutex);
      ++wakes;
      woken.notify_all();
    }));
    EXPECT_FALSE(endSignals.requested());
    raise(signal);
    EXPECT_TRUE(endSignals.requested()) << signal;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // A generous limit only keeps a broken watcher from hanging the test.
      EXPECT_TRUE(woken.wait_for(lock, std::chrono::seconds(10), [&] { return wakes > 0; }))
          << signal;
    }
    endSignals.uninstall();
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
}

TEST(EndSignals, ASecondInstallStartsUnmarked) {
  EndSignals endSignals;
  ASSERT_TRUE(endSignals.install([] {}));
  raise(SIGHUP);
  ASSERT_TRUE(endSignals.requested());
  ASSERT_TRUE(endSignals.install([] {}));
  EXPECT_FALSE(endSignals.requested());
}

}  // namespace
}  // namespace keytoy
