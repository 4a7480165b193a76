#include "platform/quoted_text.h"

namespace keytoy {

namespace {

std::string escapedByte(char c) {
  const char* digits = "0123456789abcdef";
  auto byte = static_cast<unsigned char>(c);
  if (c == '\\') return "\\\\";
  if (byte < 0x20 || byte > 0x7e) return {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
  return std::string(1, c);
}

}  // namespace

std::string escaped(const std::string& text) {
  std::string shown;
  for (char c : text) shown += escapedByte(c);
  return shown;
}

std::string quoted(const std::string& text, size_t mostCharacters) {
  std::string shown;
  for (char c : text) {
    // An escape is shown whole or not at all.
    std::string form = escapedByte(c);
    if (shown.size() + form.size() > mostCharacters) return "'" + shown + "...'";
    shown += form;
  }
  return "'" + shown + "'";
}

}  // namespace keytoy
