#include "platform/sdl/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace keytoy {
namespace {

TEST(InstanceLockPaths, NameTheSessionsDisplaysInTheRuntimeFolderOrTmp) {
  struct Case {
    SessionEnvironment environment;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{"/run/user/1000", ":0", "", 1000}, {"/run/user/1000/keytoy-x11-_0.lock"}},
      // The screen is not part of the session.
      {{"/run/user/1000", ":0.1", "", 1000}, {"/run/user/1000/keytoy-x11-_0.lock"}},
      {{"/run/user/1000", "box.local:10.0", "", 1000},
       {"/run/user/1000/keytoy-x11-box.local_10.lock"}},
      {{"/run/user/7", ":1", "wayland-0", 7},
       {"/run/user/7/keytoy-x11-_1.lock", "/run/user/7/keytoy-wayland-wayland-0.lock"}},
      {{"/run/user/7", "", "/run/user/7/wayland-1", 7},
       {"/run/user/7/keytoy-wayland-_run_user_7_wayland-1.lock"}},
      // Without a runtime folder of its own, or with a relative one, the user's id
      // keeps users apart in /tmp.
      {{"", ":0", "", 1000}, {"/tmp/keytoy-1000-x11-_0.lock"}},
      {{"run", ":0", "", 42}, {"/tmp/keytoy-42-x11-_0.lock"}},
      {{"/run/user/1000", "", "", 1000}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(instanceLockPaths(c.environment), c.paths) << c.environment.x11Display;
}

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/keytoy-instance-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    paths_ = {folder_ + "/x.lock", folder_ + "/w.lock"};
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::remove(path.c_str());
    rmdir(folder_.c_str());
  }

  std::string folder_;
  std::vector<std::string> paths_;
};

TEST_F(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstLetsGo) {
  SingleInstance first, second;
  ASSERT_TRUE(first.acquire(paths_));
  EXPECT_FALSE(second.acquire(paths_));
  // A copy that knows only one of the session's displays meets the first all the same.
  EXPECT_FALSE(second.acquire({paths_[1]}));
  first.release();
  EXPECT_TRUE(second.acquire(paths_));
}

TEST_F(SingleInstanceTest, ARefusedCopyHoldsNothing) {
  SingleInstance holder, refused, third;
  ASSERT_TRUE(holder.acquire({paths_[1]}));
  EXPECT_FALSE(refused.acquire(paths_));
  // The first file, taken before the refusal, was let go again.
  EXPECT_TRUE(third.acquire({paths_[0]}));
}

TEST_F(SingleInstanceTest, ACrashedCopyLeavesAFileButNoLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance running;
    char byte = running.acquire(paths_) ? 1 : 0;
    [[maybe_unused]] ssize_t written = write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the other process did not get the lock";
  SingleInstance later;
  EXPECT_FALSE(later.acquire(paths_)) << "a lock held by another process";
  // The other process dies without a word; its files stay behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(std::ifstream(paths_[0]).good());
  EXPECT_TRUE(later.acquire(paths_));
  close(ready[0]);
  close(ready[1]);
}

// The test's own process stands for the desktop's server, so that test runs side by
// side never meet.
TEST(DesktopClaim, OneCopyPerServerAndUserUntilItLetsGoOrDies) {
  const pid_t server = getpid();
  const uid_t uid = getuid();
  SingleInstance first, second, elsewhere;
  ASSERT_EQ(first.claimDesktop(server, uid), SingleInstance::Claim::Claimed);
  EXPECT_EQ(second.claimDesktop(server, uid), SingleInstance::Claim::Taken);
  // Another desktop, or another user's copy on it, is another name.
  EXPECT_EQ(elsewhere.claimDesktop(server + 1, uid), SingleInstance::Claim::Claimed);
  EXPECT_EQ(SingleInstance().claimDesktop(server, uid + 1), SingleInstance::Claim::Claimed);
  first.release();
  EXPECT_EQ(second.claimDesktop(server, uid), SingleInstance::Claim::Claimed);
  second.release();

  // Held by a process that dies without a word, the name is free again.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance running;
    char byte = running.claimDesktop(server, uid) == SingleInstance::Claim::Claimed ? 1 : 0;
    [[maybe_unused]] ssize_t written = write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the other process did not get the name";
  SingleInstance later;
  EXPECT_EQ(later.claimDesktop(server, uid), SingleInstance::Claim::Taken);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(later.claimDesktop(server, uid), SingleInstance::Claim::Claimed);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SingleInstanceTest, AnUnwritableFolderDoesNotKeepTheToyFromStarting) {
  SingleInstance instance;
  EXPECT_TRUE(instance.acquire({folder_ + "/missing/x.lock"}));
}

}  // namespace
}  // namespace keytoy
