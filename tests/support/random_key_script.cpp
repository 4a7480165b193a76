#include "support/random_key_script.h"

#include <cstdio>
#include <vector>

namespace keytoy {

namespace {

// splitmix64: small, fast, and the same everywhere, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to n - 1.
  uint64_t below(uint64_t n) { return next() % n; }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

 private:
  uint64_t state_;
};

// Every key a script names but Pause and ScrollLock, which are the endings' keys and
// come only through their own, rarer actions.
std::vector<std::string> ordinaryKeys() {
  std::vector<std::string> keys;
  for (char c = 'a'; c <= 'z'; ++c) keys.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) keys.emplace_back(1, c);
  for (int f = 1; f <= 12; ++f) keys.push_back("f" + std::to_string(f));
  for (const char* name :
       {"space",  "enter", "escape", "tab",  "backspace", "minus",    "equals", "left",   "right",
        "up",     "down",  "home",   "end",  "pageup",    "pagedown", "insert", "delete", "lshift",
        "rshift", "lctrl", "rctrl",  "lalt", "ralt",      "capslock", "numlock"})
    keys.emplace_back(name);
  return keys;
}

const std::vector<std::string> kModifierKeys = {"lshift", "rshift", "lctrl",
                                                "rctrl",  "lalt",   "ralt"};
const std::vector<std::string> kChordModifiers = {"ctrl", "alt", "shift"};

// What one event does, with its weight out of 100000.
struct Action {
  uint64_t weight;
  enum Kind { Chord, Down, Up, DownModifier, UpModifier, Fixed } kind;
  const char* fixed;  // the whole action, for Fixed
};
const Action kActions[] = {
    {10000, Action::Chord, nullptr},
    {4000, Action::Down, nullptr},
    {4000, Action::Up, nullptr},
    {1000, Action::DownModifier, nullptr},
    {4000, Action::UpModifier, nullptr},
    {50, Action::Fixed, "press ctrl+numlock"},
    {15, Action::Fixed, "press pause"},
    {15, Action::Fixed, "press scrolllock"},
    {2, Action::Fixed, "press ctrl+pause"},
    {1, Action::Fixed, "press ctrl+scrolllock"},
    {30, Action::Fixed, "press ctrl+alt+q"},
    {30, Action::Fixed, "press shift+ctrl+alt+q"},
};
constexpr uint64_t kWeightTotal = 100000;

}  // namespace

std::string randomKeyScript(uint64_t seed, uint64_t lengthSeconds) {
  Random random(seed);
  const std::vector<std::string> keys = ordinaryKeys();
  std::string script = "# random keys, seed " + std::to_string(seed) + "\n";
  const uint64_t endMicros = lengthSeconds * 1000000;
  // 10 to 100 events a second: 10 to 100 ms apart.
  for (uint64_t at = random.below(100000); at < endMicros; at += 10000 + random.below(90001)) {
    uint64_t roll = random.below(kWeightTotal);
    std::string action;
    for (const Action& a : kActions) {
      if (roll >= a.weight) {
        roll -= a.weight;
        continue;
      }
      switch (a.kind) {
        case Action::Chord: {
          std::string chord;
          for (const std::string& m : kChordModifiers)
            if (random.below(2) == 1) chord += m + "+";
          if (chord.empty()) chord = random.pick(kChordModifiers) + "+";
          action = "press " + chord + random.pick(keys);
          break;
        }
        case Action::Down:
          action = "down " + random.pick(keys);
          break;
        case Action::Up:
          action = "up " + random.pick(keys);
          break;
        case Action::DownModifier:
          action = "down " + random.pick(kModifierKeys);
          break;
        case Action::UpModifier:
          action = "up " + random.pick(kModifierKeys);
          break;
        case Action::Fixed:
          action = a.fixed;
          break;
      }
      break;
    }
    if (action.empty()) action = "press " + random.pick(keys);
    char time[32];
    std::snprintf(time, sizeof time, "%llu.%06llu ", static_cast<unsigned long long>(at / 1000000),
                  static_cast<unsigned long long>(at % 1000000));
    script += time + action + "\n";
  }
  return script;
}

}  // namespace keytoy
