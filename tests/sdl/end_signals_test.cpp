#include "platform/sdl/end_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    struct sigaction now{};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
}

// As the toy shuts down it stops waking, and later end signals must not kill it: in a
// child process, which reports in its exit status whether they were still marked.
TEST(EndSignals, OnceInstalledTheSignalsStayCaughtUntilTheProcessEnds) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool marked = true;
    {
      EndSignals endSignals;
      if (!endSignals.install([] {})) _exit(2);
      endSignals.stopWaking();
      raise(SIGHUP);
      marked = endSignals.requested();
    }
    // Gone altogether: the signals are still caught.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) raise(signal);
    _exit(marked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// main catches the signals before the desktop opens, and the host starts the watcher
// later: a signal in between is kept, and wakes the watcher as soon as it starts.
TEST(EndSignals, ASignalCaughtBeforeTheWatcherStartsWakesItAtOnce) {
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  EndSignals endSignals;
  endSignals.catchSignals();
  raise(SIGTERM);
  ASSERT_TRUE(endSignals.requested());
  ASSERT_TRUE(endSignals.startWaking([&] {
    std::lock_guard<std::mutex> lock(mutex);
    wake = true;
    woken.notify_all();
  }));
  EXPECT_TRUE(endSignals.requested()) << "starting the watcher forgot the signal";
  std::unique_lock<std::mutex> lock(mutex);
  EXPECT_TRUE(woken.wait_for(lock, std::chrono::seconds(10), [&] { return wake; }));
  lock.unlock();
  endSignals.uninstall();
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
