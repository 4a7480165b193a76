#include "platform/audio/wav_writer.h"

namespace keytoy {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kBytesPerSample = 2;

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
  if (file_ != nullptr) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, uint32_t sampleRateHz, uint64_t sampleCount) {
  if (sampleCount > kMaxWavSamples) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  announced_ = sampleCount;
  std::vector<uint8_t> bytes =
      header(sampleRateHz, static_cast<uint32_t>(sampleCount * kBytesPerSample));
  failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  return !failed_;
}

bool WavWriter::write(const int16_t* samples, size_t count) {
  if (file_ == nullptr || failed_) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(count * kBytesPerSample);
  for (size_t i = 0; i < count; ++i)
    putLittleEndian(bytes, static_cast<uint16_t>(samples[i]), kBytesPerSample);
  failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  written_ += count;
  return !failed_;
}

bool WavWriter::close() {
  if (file_ == nullptr) return false;
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed && !failed_ && written_ == announced_;
}

bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz) {
  WavWriter writer;
  if (!writer.open(path, sampleRateHz, samples.size())) return false;
  writer.write(samples.data(), samples.size());
  return writer.close();
}

}  // namespace keytoy
