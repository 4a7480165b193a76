#include "platform/web/worklet_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/speaker_renderer.h"

namespace keytoy {
namespace {

constexpr uint32_t kRate = 48000;
constexpr size_t kQuantum = 128;  // the worklet renders in quanta of this many frames
constexpr uint64_t kMs = kTimerHz / 1000;
// The program has been running a while when the sound starts.
constexpr uint64_t kSoundStart = 7 * kTimerHz + 4321;

TimedSoundRecord tone(uint64_t startPeriod, uint16_t lengthPeriods, uint16_t divisor) {
  return TimedSoundRecord{startPeriod, SoundKind::Tone, lengthPeriods, divisor};
}

uint64_t periodAfter(uint64_t clocks) {
  return clocks / kPlayerPeriodClocks + 1;
}

std::vector<float> render(WorkletSpeaker& speaker, size_t samples) {
  std::vector<float> out(samples);
  for (size_t at = 0; at < samples; at += kQuantum)
    speaker.render(out.data() + at, std::min(kQuantum, samples - at));
  return out;
}

std::vector<float> render(SpeakerRenderer& renderer, size_t samples) {
  std::vector<float> out(samples);
  for (size_t at = 0; at < samples; at += kQuantum)
    renderer.render(out.data() + at, std::min(kQuantum, samples - at));
  return out;
}

// Whole periods between the program's timeline and the worklet's.
int64_t shiftPeriods(const WorkletSpeaker& speaker) {
  int64_t shift = static_cast<int64_t>(kSoundStart) - speaker.mappedClocks(kSoundStart);
  EXPECT_EQ(shift % static_cast<int64_t>(kPlayerPeriodClocks), 0);
  return shift / static_cast<int64_t>(kPlayerPeriodClocks);
}

TimedSoundRecord shifted(TimedSoundRecord record, int64_t periods) {
  record.startPeriod = static_cast<uint64_t>(static_cast<int64_t>(record.startPeriod) - periods);
  return record;
}

uint64_t samplesAt(uint64_t clocks) {
  return clocks * kRate / kTimerHz;
}

// The worklet plays the program's records exactly as the one renderer of every back end
// plays them, moved by whole periods onto its own clock, a margin after the program's
// now: every boundary and the silence keep their timer-clock times.
TEST(WorkletSpeaker, PlaysTheRecordsAsTheRendererDoesAMarginAfterTheProgram) {
  WorkletSpeaker speaker(kRate);
  speaker.anchor(kSoundStart);
  int64_t ahead = speaker.mappedClocks(kSoundStart);
  EXPECT_GE(ahead, static_cast<int64_t>(WorkletSpeaker::kMarginClocks));
  EXPECT_LT(ahead, static_cast<int64_t>(WorkletSpeaker::kMarginClocks + kPlayerPeriodClocks));

  uint64_t first = periodAfter(kSoundStart);
  const TimedSoundRecord records[] = {tone(first, 16, 1988),
                                      tone(first + 16, 16, 1864),
                                      {first + 32, SoundKind::Gap, 24, 18},
                                      tone(first + 56, 174, 1139)};
  uint64_t silenceAt = (first + 100) * kPlayerPeriodClocks + 777;
  SpeakerRenderer reference(kRate);
  int64_t shift = shiftPeriods(speaker);
  for (const TimedSoundRecord& r : records) {
    speaker.add(r, kSoundStart);
    reference.add(shifted(r, shift));
  }
  speaker.silence(silenceAt);
  reference.silence(silenceAt - static_cast<uint64_t>(shift) * kPlayerPeriodClocks);

  std::vector<float> played = render(speaker, kRate / 2);
  EXPECT_EQ(played, render(reference, kRate / 2));
  // Silent until the margin, sounding after it.
  uint64_t firstEdge = samplesAt(static_cast<uint64_t>(ahead));
  EXPECT_EQ(played[firstEdge / 2], 0.0f);
  EXPECT_GT(speaker.report().peak, 0.2f);
  EXPECT_EQ(speaker.report().records, 4u);
  EXPECT_EQ(speaker.report().late, 0u);
  // Sent before anything was rendered, the first record had the least time to spare.
  EXPECT_EQ(speaker.report().leastLeadClocks, speaker.mappedClocks(first * kPlayerPeriodClocks));
}

// What the tone player queued before the first gesture and had ended is not played
// late; what was still sounding plays on from where it has got to.
TEST(WorkletSpeaker, DropsWhatEndedBeforeTheSoundStartedAndPlaysOnWhatWasSounding) {
  WorkletSpeaker speaker(kRate);
  speaker.anchor(kSoundStart);
  int64_t shift = shiftPeriods(speaker);
  uint64_t now = kSoundStart / kPlayerPeriodClocks;
  TimedSoundRecord over = tone(now - 200, 100, 1193);    // ended 100 periods ago
  TimedSoundRecord sounding = tone(now - 5, 300, 1491);  // began 5 periods ago
  speaker.add(over, kSoundStart);
  speaker.add(sounding, kSoundStart);
  SpeakerRenderer reference(kRate);
  reference.add(shifted(sounding, shift));
  EXPECT_EQ(render(speaker, kRate / 4), render(reference, kRate / 4));
  EXPECT_EQ(speaker.report().dropped, 1u);
  EXPECT_EQ(speaker.report().late, 0u);
  // A record whose start the worklet has already rendered by the time it comes is late.
  const auto renderedPeriods =
      static_cast<int64_t>(kRate / 4 * kTimerHz / kRate / kPlayerPeriodClocks);
  speaker.add(tone(static_cast<uint64_t>(shift + renderedPeriods - 2), 100, 1193), kSoundStart);
  EXPECT_EQ(speaker.report().late, 1u);
}

// Where the worklet has rendered to, in timer clocks, after so many samples.
int64_t renderedClocks(size_t samples) {
  return static_cast<int64_t>(samples * kTimerHz / kRate);
}

struct DriftCase {
  const char* what;
  int64_t programAheadMs;  // how far the program's clock has moved beyond the worklet's
  bool anchorsAgain;
};

// Two clocks drift apart and a page can stall. While a record sounds, the records that
// follow it keep their boundaries however far the program's clock has moved; once idle,
// the offset is taken again when the program has come too close to what is rendered or
// run too far ahead of it, but not for the jitter of message delivery in between.
TEST(WorkletSpeaker, TakesTheOffsetAgainOnlyWhenIdleAndOutOfBounds) {
  const DriftCase cases[] = {
      {"on time", 0, false},
      {"delivered a little late", -10, false},
      {"delivered a little early", 30, false},
      {"the program stalled", -25, true},
      {"the audio stalled", 45, true},
  };
  for (const DriftCase& c : cases) {
    WorkletSpeaker speaker(kRate);
    speaker.anchor(kSoundStart);
    int64_t shift = shiftPeriods(speaker);
    uint64_t first = periodAfter(kSoundStart);
    TimedSoundRecord a = tone(first, 300, 1193);
    TimedSoundRecord b = tone(first + 300, 300, 1491);
    SpeakerRenderer reference(kRate);
    reference.add(shifted(a, shift));
    reference.add(shifted(b, shift));
    speaker.add(a, kSoundStart);
    size_t before = kRate / 10;
    std::vector<float> played = render(speaker, before);
    // Sent while a sounds: b follows it exactly, whatever the program's clock says.
    auto drift = c.programAheadMs * static_cast<int64_t>(kMs);
    speaker.add(b, static_cast<uint64_t>(static_cast<int64_t>(kSoundStart) +
                                         renderedClocks(before) + drift));
    std::vector<float> rest = render(speaker, kRate);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_EQ(played, render(reference, played.size())) << c.what;
    EXPECT_EQ(speaker.report().anchors, 1u) << c.what;

    // Idle now: the next record finds the two clocks as far apart as the case says.
    int64_t rendered = renderedClocks(played.size());
    int64_t programNow = static_cast<int64_t>(kSoundStart) + rendered + drift;
    int64_t aheadBefore = speaker.mappedClocks(static_cast<uint64_t>(programNow)) - rendered;
    speaker.add(tone(periodAfter(static_cast<uint64_t>(programNow)), 5, 1193),
                static_cast<uint64_t>(programNow));
    EXPECT_EQ(speaker.report().anchors, c.anchorsAgain ? 2u : 1u)
        << c.what << ", " << aheadBefore << " clocks ahead";
    int64_t aheadAfter = speaker.mappedClocks(static_cast<uint64_t>(programNow)) - rendered;
    EXPECT_GE(aheadAfter, static_cast<int64_t>(WorkletSpeaker::kLeastAheadClocks)) << c.what;
    EXPECT_LE(aheadAfter, static_cast<int64_t>(WorkletSpeaker::kMostAheadClocks)) << c.what;
  }
}

// A new run starts its clock at 0 again; what the old one left playing stops.
TEST(WorkletSpeaker, AnchorsANewRunAndStopsTheOldOnesSound) {
  WorkletSpeaker speaker(kRate);
  speaker.anchor(kSoundStart);
  speaker.add(tone(periodAfter(kSoundStart), 1000, 1193), kSoundStart);
  render(speaker, kRate / 10);
  speaker.anchor(0);
  EXPECT_EQ(speaker.report().anchors, 2u);
  std::vector<float> after = render(speaker, kRate / 2);
  // The renderer's band-limited step settles within a few samples of the stop.
  std::vector<float> tail(after.begin() + kRate / 100, after.end());
  float loudest = 0;
  for (float sample : tail) loudest = std::max(loudest, std::fabs(sample));
  EXPECT_LT(loudest, 0.05f);
  EXPECT_GE(speaker.mappedClocks(0) - renderedClocks(kRate / 10),
            static_cast<int64_t>(WorkletSpeaker::kMarginClocks));
}

}  // namespace
}  // namespace keytoy
