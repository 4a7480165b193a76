// Writes rendered speaker audio as a plain WAV file, for recordings of headless runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keytoy {

// The most samples a 16-bit WAV file can hold: its sizes are 32-bit.
constexpr uint64_t kMaxWavSamples = (UINT32_MAX - 44) / 2;

// Streams a 16-bit PCM mono WAV file of a length not known in advance, so that a long
// recording never has to sit in memory whole. The header claims no samples until the
// end, when it is rewritten to claim exactly the whole samples the file holds: a file
// cut short by a full disk, or left behind by a run that was killed, never claims data
// it does not have.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Takes over a new, empty file open for writing and writes the header. False when the
  // header cannot be written.
  bool open(int fd, uint32_t sampleRateHz);
  // False once anything failed, and for the samples beyond what a WAV file can hold,
  // which are left out.
  bool write(const int16_t* samples, size_t count);
  // Writes what is still buffered, rewrites the header and closes the file. True when
  // every sample handed over is in the file.
  bool close();

  // Whether the file, closed, is a well-formed WAV file of the samples it claims; when
  // not, nothing of it is worth keeping.
  bool consistent() const { return consistent_; }
  // Whether samples were left out because a WAV file holds no more.
  bool full() const { return full_; }
  // The cause of the first failure to write, an errno value, or 0.
  int error() const { return error_; }
  uint64_t samplesWritten() const { return dataBytes_ / 2; }

 private:
  bool flush();
  void fail(int error);

  int fd_ = -1;
  uint32_t sampleRateHz_ = 0;
  std::vector<uint8_t> buffer_;  // samples not yet handed to the file
  uint64_t accepted_ = 0;        // samples taken by write()
  uint64_t dataBytes_ = 0;       // sample bytes that reached the file
  bool failed_ = false;
  bool full_ = false;
  bool consistent_ = false;
  int error_ = 0;
};

}  // namespace keytoy
