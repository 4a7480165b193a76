#include "platform/audio/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_size_limit.h"

namespace keytoy {
namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes a whole file of the samples; false when it cannot be written in full.
bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  WavWriter writer;
  writer.open(fd, sampleRateHz);
  writer.write(samples.data(), samples.size());
  return writer.close();
}

uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

TEST(WavWriter, WritesMono16HeaderAndLittleEndianSamples) {
  const std::string path = testing::TempDir() + "wav_writer_test.wav";
  ASSERT_TRUE(writeWavMono16(path, {0, 1, -1, 32767, -32768}, 48000));
  const std::vector<uint8_t> expected = {
      'R',  'I',  'F',  'F', 46,   0,    0,    0,                      // 36 + 10 bytes of data
      'W',  'A',  'V',  'E', 'f',  'm',  't',  ' ',  16,   0,   0, 0,  // format chunk of 16 bytes
      1,    0,    1,    0,                                             // PCM, mono
      0x80, 0xBB, 0,    0,                                             // 48000 Hz
      0x00, 0x77, 0x01, 0,                                             // 96000 bytes per second
      2,    0,    16,   0,                                             // 2 bytes per frame, 16 bits
      'd',  'a',  't',  'a', 10,   0,    0,    0,                      // data chunk of 10 bytes
      0,    0,    1,    0,   0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
  EXPECT_EQ(readBytes(path), expected);
  std::remove(path.c_str());
}

TEST(WavWriter, ReportsAFileThatCannotBeWritten) {
  EXPECT_FALSE(writeWavMono16(testing::TempDir() + "no-such-dir/out.wav", {0}, 48000));
}

TEST(WavWriter, AFullDeviceTakesNotEvenTheHeader) {
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full to write to: " << std::strerror(errno);
  WavWriter writer;
  EXPECT_FALSE(writer.open(fd, 48000));
  const int16_t samples[4] = {1, 2, 3, 4};
  EXPECT_FALSE(writer.write(samples, 4));
  EXPECT_FALSE(writer.close());
  EXPECT_FALSE(writer.consistent());
  EXPECT_EQ(writer.error(), ENOSPC);
}

TEST(WavWriter, AFileCutShortClaimsOnlyTheWholeSamplesItHolds) {
  struct Case {
    rlim_t fileBytes;
    bool consistent;
    uint32_t samplesKept;
  };
  const Case cases[] = {
      {20, false, 0},     // not even the header: nothing worth keeping
      {44, true, 0},      // the header alone
      {1001, true, 478},  // 957 bytes of samples: the half sample at the end is cut off
  };
  std::vector<int16_t> samples(100000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7);
  const std::string path = testing::TempDir() + "wav_writer_cut.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    std::remove(path.c_str());
    WavWriter writer;
    {
      FileSizeLimit limit(c.fileBytes);
      ASSERT_TRUE(limit.set());
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(writer.open(fd, 48000), c.consistent);
      // Written in pieces, as a run renders them.
      for (size_t done = 0; done < samples.size(); done += 1000)
        writer.write(samples.data() + done, 1000);
      EXPECT_FALSE(writer.close());
    }
    EXPECT_EQ(writer.consistent(), c.consistent);
    EXPECT_EQ(writer.error(), EFBIG);
    if (!c.consistent) continue;
    EXPECT_EQ(writer.samplesWritten(), c.samplesKept);
    std::vector<uint8_t> bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 44 + 2 * c.samplesKept);
    EXPECT_EQ(littleEndian32(bytes, 4), 36 + 2 * c.samplesKept);
    EXPECT_EQ(littleEndian32(bytes, 40), 2 * c.samplesKept);
    for (uint32_t i = 0; i < c.samplesKept; ++i)
      ASSERT_EQ(static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), samples[i]) << i;
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace keytoy
