#include "platform/sdl/sdl_host.h"

namespace keytoy {

// STUB: replaced by the desktop work.
std::unique_ptr<Host> makeDesktopHost(const DesktopOptions&, std::string& error) {
  error = "the desktop back end is not built yet";
  return nullptr;
}

}  // namespace keytoy
