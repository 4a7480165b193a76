// The samples of a sound.wav the toy wrote, for measuring them in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/process.h"

namespace keytoy {

// The 16-bit mono samples after the canonical 44-byte header; none when the file is no
// RIFF file at all.
inline std::vector<int16_t> readWavSamples(const std::string& path) {
  constexpr size_t kWavHeaderBytes = 44;
  const std::string bytes = readFile(path);
  if (bytes.size() < kWavHeaderBytes || bytes.compare(0, 4, "RIFF") != 0) return {};
  std::vector<int16_t> samples((bytes.size() - kWavHeaderBytes) / 2);
  std::memcpy(samples.data(), bytes.data() + kWavHeaderBytes, samples.size() * 2);
  return samples;
}

}  // namespace keytoy
