// The keyboard script of a headless run: one event a line, "SECONDS ACTION [ARG]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"

namespace keytoy {

// A script line holds at most this many bytes, not counting its line end.
constexpr size_t kMaxScriptLineBytes = 4096;
// A script gives at most this many events, each key going down or up and each snap
// counting one: enough for days of presses, and a bound on the memory a script holds.
constexpr size_t kMaxScriptEvents = 1000000;
// A snap name, the name of the picture file it writes, has at most this many characters.
constexpr size_t kMaxSnapNameLength = 100;

struct ScriptEvent {
  enum class Kind : uint8_t { Key, Snap };
  uint64_t atClocks = 0;  // virtual time of the event
  Kind kind = Kind::Key;
  KeyEvent key;
  std::string snapName;
};

// Turns script lines into events, one line at a time, keeping what a line leaves for the
// next: the time reached and the keys held down, so that the Pause key knows whether
// Ctrl is held. parseKeyScript reads and numbers the lines; a caller with lines of its
// own hands them over with their numbers.
class KeyScriptReader {
 public:
  KeyScriptReader(std::string fileName, std::vector<ScriptEvent>& events);

  // Reads the line numbered `number`, given without its line end. On error returns false
  // with error "FILE:LINE: what is wrong".
  bool line(uint64_t number, const std::string& text, std::string& error);

 private:
  bool act(uint64_t number, const std::string& text, std::string& error);
  void push(KeyEvent key);
  void keyDown(const std::string& name);
  void keyUp(const std::string& name);

  std::string fileName_;
  std::vector<ScriptEvent>& events_;
  std::set<std::string> held_;
  uint64_t lastClocks_ = 0;
  uint64_t now_ = 0;
  size_t given_ = 0;  // events this script has given so far
};

// Parses a whole script. Times must not decrease; a chord expands to its key events in
// order. On error returns false with error "FILE:LINE: what is wrong", or "FILE: cannot
// be read".
bool parseKeyScript(std::istream& in, const std::string& fileName, std::vector<ScriptEvent>& events,
                    std::string& error);

// Seconds as written ("1", "0.5", "12.25") to timer clocks, exactly rounded; false when
// the text is not a plain non-negative decimal with at most nine digits before the point
// and nine after, which keeps the latest time, 999999999.999999999 s, far inside 64 bits.
bool parseSecondsToClocks(const std::string& text, uint64_t& clocks);

}  // namespace keytoy
