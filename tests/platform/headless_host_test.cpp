// The headless host in-process, over runs far longer than an end-to-end test could make.
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "services/pacing.h"
#include "services/run_control.h"
#include "services/screen.h"
#include "services/tone_player.h"
#include "support/png_reader.h"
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

TEST(HeadlessHost, TheEndInstantIsPartOfTheRunForItsSnaps) {
  // A snap due at the instant --until names is written, whatever wait the program is in
  // when the run reaches it; one due after it is not.
  constexpr uint64_t kSecond = kTimerHz;
  struct Case {
    const char* what;
    uint64_t snapClocks, untilClocks, deadlineClocks;
    bool written;
  };
  const Case cases[] = {
      {"at the end, in a wait for a key", 2 * kSecond, 2 * kSecond, kNoDeadline, true},
      {"at the end, in a wait that ends there", 2 * kSecond, 2 * kSecond, 2 * kSecond, true},
      {"at the end, in a wait that would go on", 2 * kSecond, 2 * kSecond, 3 * kSecond, true},
      {"at the end of a run of no length", 0, 0, kNoDeadline, true},
      {"before the end", kSecond, 2 * kSecond, kNoDeadline, true},
      {"after the end", 2 * kSecond + 1, 2 * kSecond, kNoDeadline, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    HeadlessOptions options;
    options.clockCentiseconds = 0;
    options.untilClocks = c.untilClocks;
    options.outDir = dir.file("out");
    ScriptEvent snap;
    snap.atClocks = c.snapClocks;
    snap.kind = ScriptEvent::Kind::Snap;
    snap.snapName = "shot";
    std::string error;
    std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, {snap}, error);
    ASSERT_TRUE(host) << error;
    host->waitUntil(c.deadlineClocks);
    HostInput input;
    ASSERT_TRUE(host->nextInput(input));
    EXPECT_EQ(input.kind, HostInput::Kind::EndRequest);
    EXPECT_EQ(input.endReason, EndReason::Until);
    EXPECT_EQ(host->shutDown(0, EndReason::Until), 0);
    EXPECT_EQ(access(dir.file("out/shot.png").c_str(), F_OK) == 0, c.written);
  }
}

TEST(HeadlessHost, EventsAtOneInstantComeInTheOrderWritten) {
  // A snap written after a key at the key's instant shows the picture once the program
  // has taken the key and waits again; one written before it, the picture the key came
  // to. The program shows background colour 1, then one colour more for every key.
  std::istringstream script("1 snap before\n1 press a\n1 snap between\n1 press b\n1 snap after\n");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(parseKeyScript(script, "keys", events, error)) << error;
  TempDir dir;
  HeadlessOptions options;
  options.clockCentiseconds = 0;
  options.untilClocks = 2 * kTimerHz;
  options.outDir = dir.file("out");
  std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, std::move(events), error);
  ASSERT_TRUE(host) << error;
  RunResult result = runProgram(*host, [] {
    setScreenMode();
    for (int background = 1;; ++background) {
      setColors(background, 0);
      waitForKey();
    }
  });
  ASSERT_EQ(result.reason, EndReason::Until);
  ASSERT_EQ(result.status, 0);
  struct Snap {
    const char* name;
    int background;
  };
  for (const Snap& snap : {Snap{"before", 1}, Snap{"between", 2}, Snap{"after", 3}}) {
    RgbImage picture;
    ASSERT_TRUE(readPng(dir.file("out/") + snap.name + ".png", picture)) << snap.name;
    EXPECT_EQ(picture.at(0, 0), kStandardColorsRgb[static_cast<size_t>(snap.background)])
        << snap.name;
  }
}

}  // namespace
}  // namespace keytoy
