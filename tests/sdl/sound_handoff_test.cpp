#include "platform/sdl/sound_handoff.h"

#include <gtest/gtest.h>

#include <thread>

namespace keytoy {
namespace {

SoundCommand silenceAt(uint64_t atClocks) {
  return SoundCommand{SoundCommand::Kind::Silence, {}, atClocks};
}

TEST(SoundHandoff, KeepsOrderThroughFullAndWrap) {
  SoundHandoff ring;
  SoundCommand out;
  EXPECT_FALSE(ring.pop(out));
  uint64_t pushed = 0, popped = 0;
  // Three rounds of filling to the brim and half emptying carry the indices round the
  // ring more than once.
  for (int round = 0; round < 3; ++round) {
    while (ring.push(silenceAt(pushed))) ++pushed;
    EXPECT_EQ(pushed - popped, SoundHandoff::kCapacity);
    for (size_t i = 0; i < SoundHandoff::kCapacity / 2; ++i) {
      ASSERT_TRUE(ring.pop(out));
      ASSERT_EQ(out.atClocks, popped++);
    }
  }
  while (ring.pop(out)) ASSERT_EQ(out.atClocks, popped++);
  EXPECT_EQ(popped, pushed);
}

TEST(SoundHandoff, CarriesRecordsWhole) {
  SoundHandoff ring;
  TimedSoundRecord record{123456789, SoundKind::Gap, 33, 4560};
  ASSERT_TRUE(ring.push(SoundCommand{SoundCommand::Kind::Record, record, 0}));
  SoundCommand out;
  ASSERT_TRUE(ring.pop(out));
  EXPECT_EQ(out.kind, SoundCommand::Kind::Record);
  EXPECT_EQ(out.record.startPeriod, record.startPeriod);
  EXPECT_EQ(out.record.kind, record.kind);
  EXPECT_EQ(out.record.lengthPeriods, record.lengthPeriods);
  EXPECT_EQ(out.record.divisor, record.divisor);
}

// One thread hands over, another takes, as the program and the audio callback do; every
// command arrives once and in order (run under ThreadSanitizer to check the ordering).
TEST(SoundHandoff, HandsOverBetweenTwoThreads) {
  constexpr uint64_t kCommands = 200000;
  SoundHandoff ring;
  uint64_t received = 0;
  bool inOrder = true;
  std::thread consumer([&] {
    SoundCommand out;
    while (received < kCommands) {
      if (!ring.pop(out)) {
        std::this_thread::yield();
        continue;
      }
      inOrder = inOrder && out.atClocks == received;
      ++received;
    }
  });
  for (uint64_t i = 0; i < kCommands;) {
    if (ring.push(silenceAt(i))) {
      ++i;
    } else {
      std::this_thread::yield();
    }
  }
  consumer.join();
  EXPECT_TRUE(inOrder);
}

// The callback reports as the program reads, each on its own thread: every pair read
// is one that was written, and the reports never go back (run under ThreadSanitizer to
// check the ordering).
TEST(ProgressReport, EveryPairReadIsOneThatWasWritten) {
  constexpr uint64_t kReports = 200000;
  ProgressReport report;
  report.write(0, 0);
  std::thread callback([&report] {
    for (uint64_t k = 1; k <= kReports; ++k) report.write(k, 3 * k + 1);
  });
  uint64_t last = 0;
  int broken = 0;
  while (last < kReports) {
    uint64_t rendered = 0, at = 0;
    report.read(rendered, at);
    if (rendered < last || (rendered > 0 && at != 3 * rendered + 1)) ++broken;
    last = rendered;
  }
  callback.join();
  EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace keytoy
