#include "platform/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace keytoy {
namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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

}  // namespace
}  // namespace keytoy
