#include "platform/sdl/sdl_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace keytoy {
namespace {

// SDL's drivers are chosen through its environment variables: the dummy video driver
// needs no display, and an unknown driver name fails as a missing device does.
class SdlHostTest : public testing::Test {
 protected:
  void TearDown() override {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(SdlHostTest, WithoutADisplayThereIsNoHostAndOneLineSaysWhy) {
  setenv("SDL_VIDEODRIVER", "nonexistent", 1);
  std::string error;
  EXPECT_EQ(makeDesktopHost(DesktopOptions{}, error), nullptr);
  EXPECT_EQ(error.rfind("cannot open a display: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(SdlHostTest, RunsSilentlyOnTheMonotonicClockWithoutSound) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  for (bool window : {false, true}) {
    testing::internal::CaptureStderr();
    std::string error;
    std::unique_ptr<Host> host = makeDesktopHost(DesktopOptions{window, 4320000u}, error);
    ASSERT_NE(host, nullptr) << error;
    Picture picture;
    picture.colors = {1, 3, 5, 7};
    picture.pixels[kScreenWidth * 100 + 160] = 3;
    host->showPicture(picture);
    // The device is looked for with the first tone, and its absence said once; the
    // tone is dropped, and time goes on all the same.
    host->soundQueued(TimedSoundRecord{0, SoundKind::Tone, 33, 1193}, picture);
    host->soundQueued(TimedSoundRecord{33, SoundKind::Tone, 33, 1193}, picture);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("keytoy: sound is off: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    uint64_t start = host->soundNowClocks();
    host->waitForSound(start + kPlayerPeriodClocks);
    EXPECT_GE(host->soundNowClocks(), start + kPlayerPeriodClocks);
    uint64_t deadline = host->nowClocks() + kPlayerPeriodClocks;
    host->waitUntil(deadline);
    EXPECT_GE(host->nowClocks(), deadline);

    HostInput input;
    EXPECT_FALSE(host->nextInput(input));
    EXPECT_EQ(host->initialLockFlags() & ~0x60, 0);
    // The started time of day: noon, and not yet a second later.
    EXPECT_GE(host->timeOfDayCentiseconds(), 4320000u);
    EXPECT_GT(host->clockStepClocks(1), host->nowClocks());
    host->shutDown(0, EndReason::Quit);
  }
}

}  // namespace
}  // namespace keytoy
