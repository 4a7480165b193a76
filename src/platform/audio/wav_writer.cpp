#include "platform/audio/wav_writer.h"

#include <cstdio>
#include <memory>

namespace keytoy {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kBytesPerSample = 2;

// WAV is little-endian whatever the machine, so every field is laid out byte by byte.
void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putTag(std::vector<uint8_t>& bytes, const char (&tag)[5]) {
  bytes.insert(bytes.end(), tag, tag + 4);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz) {
  if (samples.size() > (UINT32_MAX - kHeaderBytes) / kBytesPerSample) return false;
  const auto dataBytes = static_cast<uint32_t>(samples.size() * kBytesPerSample);

  std::vector<uint8_t> bytes;
  bytes.reserve(kHeaderBytes + dataBytes);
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
  for (int16_t sample : samples) putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  return std::fclose(file.release()) == 0;
}

}  // namespace keytoy
