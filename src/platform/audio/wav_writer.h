// Writes rendered speaker audio as a plain WAV file, for recordings of headless runs
// and for listening to the renderer's output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

// Writes a 16-bit PCM mono WAV file. Returns false when the file cannot be written
// in full (or the samples would not fit a WAV file's 32-bit sizes).
bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz);

}  // namespace keytoy
