#include "platform/audio/wav_writer.h"
namespace keytoy {
// STUB
bool writeWavMono16(const std::string&, const std::vector<int16_t>&, uint32_t) { return true; }
}  // namespace keytoy
