#include "platform/trace_lines.h"

namespace keytoy {

std::string readTraceText(const std::string& key) {
  std::string text = "read";
  for (char c : key) {
    text += ' ';
    text += std::to_string(static_cast<unsigned char>(c));
  }
  return text;
}

std::string endTraceText(int status, EndReason reason) {
  return "end " + std::to_string(status) + " " + endReasonName(reason);
}

std::string traceLine(uint64_t period, const std::string& text) {
  return std::to_string(period) + " " + text;
}

}  // namespace keytoy
