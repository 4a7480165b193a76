// Where a recording of the toy's sound sounds and where it is quiet, in player periods:
// what the design fixes about each record (where it starts and ends), measured the same
// way on the headless sound.wav and on what a device got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

constexpr double kRecordingRateHz = 48000.0;
// A square tone of the toy's pitches never stays this quiet for this long while it
// sounds; a quiet stretch that long is silence between records.
constexpr float kQuietLevel = 1e-3f;
constexpr int kQuietSamples = 20;

// A stretch that sounds, as [start, end) in player periods from the first sample that
// sounds in the recording.
struct Stretch {
  double start;
  double end;
  double length() const { return end - start; }
};

std::vector<Stretch> soundingStretches(const std::vector<float>& samples);
// 16-bit samples at full scale 1.0.
std::vector<float> floatSamples(const std::vector<int16_t>& samples);
std::string describe(const std::vector<Stretch>& stretches);

}  // namespace keytoy
