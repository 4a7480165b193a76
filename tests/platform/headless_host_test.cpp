// The headless host in-process, over runs far longer than an end-to-end test could make.
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/run_control.h"
#include "services/tone_player.h"
#include "support/process.h"

namespace keytoy {
namespace {

constexpr uint64_t kMinuteClocks = 60 * kTimerHz;

TEST(HeadlessHost, KeepsNothingThatGrowsWithVirtualTime) {
  // Tones back to back with the tone player's queue full, now and then silenced, for
  // hours without --out; with --out a few minutes already play far more records than
  // the host may keep.
  struct Case {
    const char* name;
    bool out;
    uint64_t lengthClocks;
  };
  const Case cases[] = {{"without --out", false, 10 * 60 * kMinuteClocks},
                        {"with --out", true, 3 * kMinuteClocks}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    HeadlessOptions options;
    options.clockCentiseconds = 0;
    options.untilClocks = c.lengthClocks;
    if (c.out) options.outDir = dir.file("out");
    std::string error;
    std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, {}, error);
    ASSERT_TRUE(host) << error;
    HeadlessKept most;
    int tones = 0;
    RunResult result = runProgram(*host, [&] {
      setPlayMode(PlayMode::Background);
      for (;; ++tones) {
        playTone(200 + tones % 800, 2);
        if (tones % 50 == 49) silenceSound();
        HeadlessKept now = host->kept();
        most.soundEvents = std::max(most.soundEvents, now.soundEvents);
        most.traceBytes = std::max(most.traceBytes, now.traceBytes);
        most.keys = std::max(most.keys, now.keys);
      }
    });
    ASSERT_EQ(result.reason, EndReason::Until) << "the run did not last its length";
    EXPECT_GT(tones, 1000);
    // The trace and the sound each hold at most the records the tone player has not
    // finished, and a silence.
    EXPECT_LE(most.soundEvents, size_t{2 * (kSoundQueueRecords + 2)});
    EXPECT_LE(most.traceBytes, size_t{1} << 17);
    EXPECT_EQ(most.keys, 0u);
  }
}

}  // namespace
}  // namespace keytoy
