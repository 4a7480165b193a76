// Turns the tone player's timeline into audio samples: the speaker is a level that
// changes at exact timer-clock instants, and each change adds a band-limited step, so
// no tone folds down into an audible alias. One renderer serves every back end.
//
// The samples are that level itself, with no high-pass after it. At rest the level is
// zero, and a tone spends as long low as high in every cycle; only back-to-back records
// of a cycle or so of a low tone, each starting its swing high again, hold the mean off
// zero, and then by less than the amplitude. Such an offset is silent and far from
// clipping, whereas a high-pass would bend the flat tops of the lowest tones and leave a
// tail after every tone.
//
// Once constructed the renderer never allocates, so an audio callback may call it. It is
// not thread-safe: a back end that renders on an audio thread keeps add(), silence() and
// render() on that thread or holds its own lock around them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace keytoy {

// Peak level of a square tone, a quarter of full scale: the toy is for small ears.
constexpr float kSpeakerAmplitude = 0.25f;

class SpeakerRenderer {
 public:
  // How far ahead of the render a back end shows the tone player the timeline: a record
  // queued at that "now" still starts late enough for its first edge's band-limited
  // ramp, which begins 15 samples early, to be rendered whole. About 0.67 ms, 32 samples
  // at 48 kHz.
  static constexpr uint64_t kLeadClocks = kTimerHz / 1500;

  // The most tones held at once, sounding or still to come. The tone player never has
  // more than 39 records unfinished. Past those the renderer holds only tones the player
  // has already let go of: those ending in the lead, and those whose last edge is less
  // than 16 samples behind the render. At 48 kHz both together are shorter than the
  // shortest record, so that is at most the tone a silence cut and the one before it.
  // The rest is room to spare, for lower sample rates too.
  static constexpr size_t kToneCapacity = 64;

  explicit SpeakerRenderer(uint32_t sampleRateHz = 48000);

  // Timeline input, in the order the player produced it: records by start period, and
  // silences that stop the speaker at a clock and drop every record not finished then.
  // Times before the rendered position take effect at the rendered position. A record
  // that would sound while kToneCapacity tones are held is left out, its time silent,
  // and add() returns false; every other record is taken and add() returns true.
  bool add(const TimedSoundRecord& record);
  void silence(uint64_t atClocks);

  // Renders the next samples of the stream, mono, continuing where the last call
  // stopped. Sample n lies at n / sampleRateHz seconds of the run.
  void render(int16_t* out, size_t count);
  void render(float* out, size_t count);  // full scale is 1.0

  // The level of every tone from now on, 0 (silent) to 100 (kSpeakerAmplitude). Set it
  // before the first tone: the timing of what is rendered never depends on it.
  void setVolumePercent(int volumePercent);
  // A stream that begins part way into the run: its first sample is the first at or
  // after the given clock. Only before the first render.
  void startAt(uint64_t clocks);
  static float amplitudeForVolume(int volumePercent);

  uint32_t sampleRateHz() const { return sampleRateHz_; }
  uint64_t renderedSamples() const { return renderedSamples_; }
  // The timer clock of the next sample to render, rounded down.
  uint64_t positionClocks() const;
  // The sample by which a record is to be added, as a back end that hands records over
  // as they come due does: its start, less the lead.
  uint64_t dueSample(const TimedSoundRecord& record) const;
  // The tones held now: sounding, still to come, or with a last edge still to render.
  size_t tonesHeld() const { return toneCount_; }

 private:
  // A tone that sounds, with its times in half timer clocks so that the half-cycle
  // edges of an odd divisor stay exact integers. Records that stay silent (gaps, the
  // silence divisor, pitches above the audible limit) are never stored: the level is
  // zero wherever no stored tone sounds.
  struct Tone {
    uint64_t startHalfClocks;    // the phase origin: +A begins here
    uint64_t visibleHalfClocks;  // the tone sounds from here (later than the start
                                 // when it arrived after its start was rendered)
    uint64_t endHalfClocks;
    uint64_t halfCycleHalfClocks;  // the divisor: a half-cycle lasts divisor/2 clocks
  };
  // The exact sample position of a time: whole samples and the fraction in units of
  // 1 / (2 * kTimerHz).
  struct SamplePosition {
    uint64_t sample;
    uint64_t fraction;
  };

  void renderChunk(float* out, size_t count);
  void addToneEdges(const Tone& tone, uint64_t fromHalfClocks, uint64_t toHalfClocks,
                    uint64_t firstSample);
  void addEdge(uint64_t atHalfClocks, float delta, uint64_t firstSample);
  SamplePosition positionOf(uint64_t halfClocks) const;
  // The i-th tone held, oldest first.
  Tone& tone(size_t i) { return tones_[(firstTone_ + i) % kToneCapacity]; }
  // The first time at or after the start of the given sample.
  uint64_t halfClocksAtSample(uint64_t sample) const;

  uint32_t sampleRateHz_;
  uint64_t audibleLimitHz_;  // tones above this render as silence
  uint64_t renderedSamples_ = 0;
  // The tones held, in start order, as a ring that never grows.
  std::array<Tone, kToneCapacity> tones_{};
  size_t firstTone_ = 0;
  size_t toneCount_ = 0;

  // The band-limited step, less the plain step it replaces, at kPhases + 1 sub-sample
  // phases: for each phase kTaps values and the slope towards the next phase, so that
  // an edge between two phases is interpolated linearly.
  std::vector<float> residual_;
  std::vector<float> residualSlope_;

  // Scratch for one chunk: the residuals around the chunk, and the plain level steps.
  std::vector<float> residualSum_;
  std::vector<float> levelSteps_;
  size_t chunkSamples_ = 0;  // the length of the chunk being rendered

  float amplitude_ = kSpeakerAmplitude;
  float level_ = 0.0f;  // the plain level at the next sample to render
};

}  // namespace keytoy
