// Writes rendered speaker audio as a plain WAV file, for recordings of headless runs
// and for listening to the renderer's output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace keytoy {

// The most samples a 16-bit WAV file can hold: its sizes are 32-bit.
constexpr uint64_t kMaxWavSamples = (UINT32_MAX - 44) / 2;

// Streams a 16-bit PCM mono WAV file whose length is known at the start, so that a long
// recording never has to sit in memory whole.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False when the file cannot be made or the count does not fit a WAV file.
  bool open(const std::string& path, uint32_t sampleRateHz, uint64_t sampleCount);
  bool write(const int16_t* samples, size_t count);
  // False when anything failed or fewer samples were written than announced.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  uint64_t announced_ = 0;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// Writes a whole 16-bit PCM mono WAV file. Returns false when the file cannot be
// written in full (or the samples would not fit a WAV file's 32-bit sizes).
bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz);

}  // namespace keytoy
