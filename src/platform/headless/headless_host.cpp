#include "platform/headless/headless_host.h"

namespace keytoy {

// STUB
std::unique_ptr<Host> makeHeadlessHost(const HeadlessOptions&, std::string& error) {
  error = "not yet";
  return nullptr;
}
std::unique_ptr<Host> makeHeadlessHost(const HeadlessOptions&, std::vector<ScriptEvent>) {
  return nullptr;
}

}  // namespace keytoy
