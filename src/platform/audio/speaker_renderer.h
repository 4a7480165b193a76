// Turns the tone player's timeline into audio samples: the speaker is a level that
// changes at exact timer-clock instants, and each change adds a band-limited step, so
// no tone folds down into an audible alias. One renderer serves every back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace keytoy {

class SpeakerRenderer {
 public:
  explicit SpeakerRenderer(uint32_t sampleRateHz = 48000);

  // Timeline input, in the order the player produced it: records by start period, and
  // silences that stop the speaker at a clock and drop every record not finished then.
  void add(const TimedSoundRecord& record);
  void silence(uint64_t atClocks);

  // Renders the next samples of the stream, mono, continuing where the last call
  // stopped. Sample n lies at n / sampleRateHz seconds of the run.
  void render(int16_t* out, size_t count);
  void render(float* out, size_t count);  // full scale is 1.0

  uint32_t sampleRateHz() const { return sampleRateHz_; }
  uint64_t renderedSamples() const { return renderedSamples_; }
  // The timer clock of the next sample to render, rounded down.
  uint64_t positionClocks() const;

 private:
  // Implementation state; kept private so the DSP may change without touching callers.
  struct Edge {
    uint64_t clock;  // when the speaker level changes
    float level;     // the level from then on
  };
  void renderBlock(float* out, size_t count);

  uint32_t sampleRateHz_;
  uint64_t renderedSamples_ = 0;
  std::vector<TimedSoundRecord> records_;
  std::vector<float> pending_;  // band-limited step tails still to add
  float level_ = 0.0f;
  float dcState_ = 0.0f;
  float dcPrevious_ = 0.0f;
  std::vector<Edge> edges_;
};

// Peak level of a square tone, a quarter of full scale: the toy is for small ears.
constexpr float kSpeakerAmplitude = 0.25f;

}  // namespace keytoy
