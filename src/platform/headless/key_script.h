// The keyboard script of a headless run: one event a line, "SECONDS ACTION [ARG]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/host.h"

namespace keytoy {

// A script line holds at most this many bytes, not counting its line end.
constexpr size_t kMaxScriptLineBytes = 4096;
// A script gives at most this many events, each key going down or up and each snap
// counting one: enough for days of presses, and a bound on the memory a script holds.
constexpr size_t kMaxScriptEvents = 1000000;

struct ScriptEvent {
  enum class Kind : uint8_t { Key, Snap };
  uint64_t atClocks = 0;  // virtual time of the event
  Kind kind = Kind::Key;
  KeyEvent key;
  std::string snapName;
};

// Parses a whole script. Times must not decrease; a chord expands to its key events in
// order. On error returns false with error "FILE:LINE: what is wrong", or "FILE: cannot
// be read".
bool parseKeyScript(std::istream& in, const std::string& fileName, std::vector<ScriptEvent>& events,
                    std::string& error);

// Seconds as written ("1", "0.5", "12.25") to timer clocks, exactly rounded; false when
// the text is not a plain non-negative decimal.
bool parseSecondsToClocks(const std::string& text, uint64_t& clocks);

}  // namespace keytoy
