// A random keyboard for soak runs: a child mashing every key at 10 to 100 events a
// second, with chords of Ctrl, Alt and Shift, the lock keys, Pause, Ctrl+NumLock,
// Ctrl+Break, Ctrl+Alt+Q with and without Shift, and keys that go down and never come
// up. The endings (an exact quit chord, Ctrl+Break) are rare enough that a run lasts
// minutes. The same seed gives the same script with every compiler and library.
#pragma once

#include <cstdint>
#include <string>

namespace keytoy {

// A key script, in the headless script format, that covers the given virtual seconds.
std::string randomKeyScript(uint64_t seed, uint64_t lengthSeconds);

}  // namespace keytoy
