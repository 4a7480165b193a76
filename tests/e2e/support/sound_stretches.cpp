#include "e2e/support/sound_stretches.h"

#include <cmath>

#include "platform/host.h"

namespace keytoy {

namespace {

constexpr double kSamplesPerPeriod =
    kRecordingRateHz * static_cast<double>(kPlayerPeriodClocks) / static_cast<double>(kTimerHz);

}  // namespace

std::vector<Stretch> soundingStretches(const std::vector<float>& samples) {
  std::vector<Stretch> stretches;
  long first = -1, start = -1, last = -1;
  int quiet = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    long at = static_cast<long>(i);
    if (std::abs(samples[i]) > kQuietLevel) {
      if (first < 0) first = at;
      if (start < 0) start = at;
      last = at;
      quiet = 0;
    } else if (start >= 0 && ++quiet >= kQuietSamples) {
      stretches.push_back({double(start - first), double(last + 1 - first)});
      start = -1;
      quiet = 0;
    }
  }
  if (start >= 0) stretches.push_back({double(start - first), double(last + 1 - first)});
  for (Stretch& s : stretches) {
    s.start /= kSamplesPerPeriod;
    s.end /= kSamplesPerPeriod;
  }
  return stretches;
}

std::vector<float> floatSamples(const std::vector<int16_t>& samples) {
  std::vector<float> floats(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) floats[i] = static_cast<float>(samples[i]) / 32768.0f;
  return floats;
}

std::string describe(const std::vector<Stretch>& stretches) {
  std::string text;
  for (const Stretch& s : stretches)
    text += " " + std::to_string(s.start).substr(0, 7) + "-" + std::to_string(s.end).substr(0, 7);
  return text;
}

}  // namespace keytoy
