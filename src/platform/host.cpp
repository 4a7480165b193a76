#include "platform/host.h"

#include <cstdio>

namespace keytoy {

const std::array<uint32_t, 16> kStandardColorsRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

const char* endReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::Quit:
      return "quit";
    case EndReason::Break:
      return "break";
    case EndReason::InputEnd:
      return "input-end";
    case EndReason::Error:
      return "error";
    case EndReason::Until:
      return "until";
    case EndReason::Close:
      return "close";
    case EndReason::Signal:
      return "signal";
    case EndReason::Output:
      return "output";
  }
  return "unknown";
}

void Host::message(const std::string& text) {
  std::fprintf(stderr, "keytoy: %s\n", text.c_str());
}

}  // namespace keytoy
