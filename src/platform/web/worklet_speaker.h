// The speaker in the browser: the same band-limited renderer the desktop uses, run in
// the page's AudioWorklet on the audio thread's own sample clock.
//
// The program's sound timeline in the browser follows the page's monotonic clock, at
// most a little behind it (worklet_clock.h). The worklet maps it onto its samples with
// an offset of whole player periods, so every record keeps its exact timer-clock
// boundaries relative to the others. The offset is taken when the sound starts (the
// first key or click, since browsers allow no sound before a gesture) from the page's
// clock that comes with each message: the program then runs a margin ahead of what the
// worklet renders, enough for a message to arrive before its record begins. Records
// that had already ended by then are dropped rather than played late. Two clocks drift
// apart slowly, and a page can stall; the offset is taken again only while the speaker
// is idle, where the step cannot be heard.
//
// Plain C++, so that it runs natively too; speaker_module.cpp exports it to the
// worklet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/speaker_renderer.h"
#include "platform/host.h"

namespace keytoy {

class WorkletSpeaker {
 public:
  // How far the program runs ahead of the rendered sound: a message from the page
  // reaches the audio thread within a few of its buffers, and the program itself may be
  // a little behind the page's clock when it queues a record (worklet_clock.h).
  static constexpr uint64_t kMarginClocks = kTimerHz * 50 / 1000;
  // An idle speaker takes the offset again when a message finds the program's clock
  // closer than this to what is rendered (its records would soon come too late)...
  static constexpr uint64_t kLeastAheadClocks = kMarginClocks - kTimerHz * 20 / 1000;
  // ...or further ahead than this past the margin (its sound would lag the picture).
  // Within these bounds lies the jitter of message delivery, which it leaves alone.
  static constexpr uint64_t kMostAheadClocks = kMarginClocks + kTimerHz * 40 / 1000;

  explicit WorkletSpeaker(uint32_t sampleRateHz) : renderer_(sampleRateHz) {}

  // Takes the offset afresh at the program's now, dropping whatever was still to play:
  // the sound has just started, or a new run begins at clock 0.
  void anchor(uint64_t programNowClocks);
  // A record of the tone player, sent when the page's clock was at programNowClocks. A
  // record that began before then was already playing when the sound started.
  void add(const TimedSoundRecord& record, uint64_t programNowClocks);
  void silence(uint64_t atClocks);
  void render(float* out, size_t count);

  struct Report {
    uint64_t records = 0;   // records received
    uint64_t silences = 0;  // silences received
    uint64_t dropped = 0;   // records that had ended before they could be played
    uint64_t anchors = 0;   // times the offset was taken
    uint64_t late = 0;      // records that came after their start had been rendered
    // The least time between a record's start and what had been rendered when it came,
    // over the records that came in time; none before the first.
    int64_t leastLeadClocks = INT64_MAX;
    float peak = 0.0f;  // the loudest sample rendered
  };
  const Report& report() const { return report_; }
  // The worklet's timeline position of a program clock, as records and silences are
  // placed on it.
  int64_t mappedClocks(uint64_t programClocks) const;

 private:
  bool idle() const { return lastEndClocks_ <= renderer_.positionClocks(); }
  // How far ahead of what is rendered the program's now falls on the worklet's timeline.
  int64_t ahead(uint64_t programNowClocks) const;

  SpeakerRenderer renderer_;
  bool anchored_ = false;
  int64_t shiftPeriods_ = 0;    // worklet period = program period - shift
  uint64_t lastEndClocks_ = 0;  // on the worklet's timeline: where the last record ends
  Report report_;
};

}  // namespace keytoy
