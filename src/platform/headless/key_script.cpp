#include "platform/headless/key_script.h"

namespace keytoy {

// STUB
bool parseKeyScript(std::istream&, const std::string&, std::vector<ScriptEvent>&,
                    std::string&) {
  return true;
}
bool parseSecondsToClocks(const std::string&, uint64_t& clocks) {
  clocks = 0;
  return true;
}

}  // namespace keytoy
