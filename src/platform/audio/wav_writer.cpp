#include "platform/audio/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/posix/file_writes.h"

namespace keytoy {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kBytesPerSample = 2;
// Samples go to the file in pieces of this many bytes.
constexpr size_t kBufferBytes = 1 << 16;

// WAV is little-endian whatever the machine, so every field is laid out byte by byte.
void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putTag(std::vector<uint8_t>& bytes, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(tag[i]));
}

std::vector<uint8_t> header(uint32_t sampleRateHz, uint32_t dataBytes) {
  std::vector<uint8_t> bytes;
  putTag(bytes, "RIFF");
  putLittleEndian(bytes, kHeaderBytes - 8 + dataBytes, 4);
  putTag(bytes, "WAVE");
  putTag(bytes, "fmt ");
  putLittleEndian(bytes, 16, 4);  // the size of the format chunk
  putLittleEndian(bytes, 1, 2);   // integer PCM
  putLittleEndian(bytes, 1, 2);   // one channel
  putLittleEndian(bytes, sampleRateHz, 4);
  putLittleEndian(bytes, sampleRateHz * kBytesPerSample, 4);  // bytes per second
  putLittleEndian(bytes, kBytesPerSample, 2);                 // bytes per frame
  putLittleEndian(bytes, 16, 2);                              // bits per sample
  putTag(bytes, "data");
  putLittleEndian(bytes, dataBytes, 4);
  return bytes;
}

}  // namespace

WavWriter::~WavWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool WavWriter::open(int fd, uint32_t sampleRateHz) {
  fd_ = fd;
  sampleRateHz_ = sampleRateHz;
  std::vector<uint8_t> bytes = header(sampleRateHz, 0);
  int error = 0;
  if (writeWhole(fd_, bytes.data(), bytes.size(), error) != bytes.size()) {
    fail(error);
    return false;
  }
  consistent_ = true;
  buffer_.reserve(kBufferBytes);
  return true;
}

bool WavWriter::write(const int16_t* samples, size_t count) {
  if (fd_ < 0 || failed_) return false;
  bool fits = count <= kMaxWavSamples - accepted_;
  if (!fits) {
    count = static_cast<size_t>(kMaxWavSamples - accepted_);
    full_ = true;
  }
  accepted_ += count;
  while (count > 0) {
    size_t room = (kBufferBytes - buffer_.size()) / kBytesPerSample;
    size_t n = std::min(room, count);
    const size_t at = buffer_.size();
    buffer_.resize(at + n * kBytesPerSample);
    uint8_t* out = buffer_.data() + at;
    // The samples go in whole where the machine is little-endian like the file, and
    // byte by byte elsewhere.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, samples, n * kBytesPerSample);
    } else {
      for (size_t i = 0; i < n; ++i) {
        const auto bits = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(bits);
        out[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
      }
    }
    samples += n;
    count -= n;
    if (buffer_.size() + kBytesPerSample > kBufferBytes && !flush()) return false;
  }
  return fits;
}

bool WavWriter::flush() {
  if (failed_) return false;
  int error = 0;
  size_t written = writeWhole(fd_, buffer_.data(), buffer_.size(), error);
  dataBytes_ += written;
  bool whole = written == buffer_.size();
  buffer_.clear();
  if (!whole) fail(error);
  return whole;
}

bool WavWriter::close() {
  if (fd_ < 0) return false;
  flush();
  if (consistent_) {
    // Only whole samples count. A half sample left past them by a failed write is cut
    // off; should even that fail, the header still claims no more than the file holds.
    uint64_t wholeBytes = dataBytes_ - dataBytes_ % kBytesPerSample;
    if (wholeBytes != dataBytes_) {
      int cut = ftruncate(fd_, static_cast<off_t>(kHeaderBytes + wholeBytes));
      static_cast<void>(cut);
      dataBytes_ = wholeBytes;
    }
    std::vector<uint8_t> bytes = header(sampleRateHz_, static_cast<uint32_t>(dataBytes_));
    int error = 0;
    if (writeWhole(fd_, bytes.data(), bytes.size(), error, 0) != bytes.size()) {
      fail(error);
      consistent_ = false;
    }
  }
  if (::close(fd_) != 0) {
    // What the file holds is unknown once its close fails.
    fail(errno);
    consistent_ = false;
  }
  fd_ = -1;
  return !failed_ && !full_ && consistent_;
}

void WavWriter::fail(int error) {
  if (!failed_) error_ = error;
  failed_ = true;
}

}  // namespace keytoy
