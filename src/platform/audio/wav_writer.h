// STUB header until the renderer work lands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
namespace keytoy {
bool writeWavMono16(const std::string& path, const std::vector<int16_t>& samples,
                    uint32_t sampleRateHz);
}  // namespace keytoy
