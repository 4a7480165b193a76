// Feeds arbitrary bytes to the keyboard script reader: it must accept them or refuse
// them with a message naming the line, one short line of printable ASCII whatever the
// bytes, and never crash or read out of bounds.
#include "fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<keytoy::ScriptEvent> events;
  std::string error;
  if (!keytoy::parseKeyScript(in, "keys", events, error)) {
    if (error.rfind("keys:", 0) != 0 || error.size() > 200) __builtin_trap();
    for (char c : error)
      if (c < 0x20 || c > 0x7e) __builtin_trap();
  }
  for (size_t i = 1; i < events.size(); ++i)
    if (events[i].atClocks < events[i - 1].atClocks) __builtin_trap();
  return 0;
}
