#include "platform/trace_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace keytoy {
namespace {

TEST(TraceLines, AKeyReadGivesEachCharacterCodeFrom0To255) {
  struct Case {
    std::string key;
    std::string text;
  };
  const Case cases[] = {
      {"a", "read 97"},
      {std::string("\0;", 2), "read 0 59"},      // F1: code 0, then its scan code
      {std::string("\0\x85", 2), "read 0 133"},  // F11, whose scan code is above 127
      {std::string("\0\x8c", 2), "read 0 140"},  // Alt+F12
      {"\x80", "read 128"},                      // bytes of redirected standard input
      {"\xff", "read 255"},
  };
  for (const Case& c : cases) EXPECT_EQ(readTraceText(c.key), c.text);
}

}  // namespace
}  // namespace keytoy
