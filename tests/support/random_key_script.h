// A random keyboard for soak runs: a child mashing every key at 10 to 100 events a
// second, with chords of Ctrl, Alt and Shift, the lock keys, Pause, Ctrl+NumLock,
// Ctrl+Break, Ctrl+Alt+Q with and without Shift, and keys that go down and never come
// up. The endings (an exact quit chord, Ctrl+Break) are rare enough that a run lasts
// minutes. The same seed gives the same script with every compiler and library.
#pragma once

#include <cstdint>
#include <string>

namespace keytoy {

// A key script, in the headless script format, that covers the given virtual seconds,
// made a part at a time: a soak of any length never holds more than a part of it.
class RandomKeyScript {
 public:
  RandomKeyScript(uint64_t seed, uint64_t lengthSeconds);

  // The script's lines from where the last part ended up to the given virtual second (not
  // included), or to the script's end; the first part begins with a comment naming the
  // seed. Every part is a script of its own, and the parts one after another are the
  // whole script, the same however it is cut.
  std::string partUntil(uint64_t second);

 private:
  uint64_t next();
  // A whole number from 0 to n - 1.
  uint64_t below(uint64_t n);
  std::string action();

  uint64_t state_;
  uint64_t seed_;
  uint64_t endMicros_;
  uint64_t atMicros_;  // the time of the next line
  bool begun_ = false;
};

}  // namespace keytoy
