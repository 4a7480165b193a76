// Plays arbitrary music strings on a virtual-time host: each must play or end the run
// with the error, and never crash, hang or read out of bounds.
#include "fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/music.h"
#include "support/fake_host.h"

namespace {
std::string_view gText;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  keytoy::FakeHost fake;
  // Whatever the string asks for, a run longer than an hour of virtual time is a hang.
  fake.endAtClocks = 3600 * keytoy::kTimerHz;
  gText = std::string_view(reinterpret_cast<const char*>(data), size);
  keytoy::RunResult result = keytoy::runOnFakeHost(
      fake, +[] {
        keytoy::playMusic(gText);
        keytoy::playMusic(gText);  // again, with the settings the first call left
      });
  if (result.reason == keytoy::EndReason::Until) __builtin_trap();
  return 0;
}
