#include "support/random_key_script.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace keytoy {

namespace {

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

RandomKeyScript::RandomKeyScript(uint64_t seed, uint64_t lengthSeconds)
    : state_(seed), seed_(seed), endMicros_(lengthSeconds * 1000000) {
  atMicros_ = below(100000);
}

// splitmix64: small, fast, and the same everywhere, unlike the standard distributions.
uint64_t RandomKeyScript::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t RandomKeyScript::below(uint64_t n) {
  return next() % n;
}

std::string RandomKeyScript::action() {
  static const std::vector<std::string> keys = ordinaryKeys();
  auto pick = [this](const std::vector<std::string>& from) { return from[below(from.size())]; };
  uint64_t roll = below(kWeightTotal);
  for (const Action& a : kActions) {
    if (roll >= a.weight) {
      roll -= a.weight;
      continue;
    }
    switch (a.kind) {
      case Action::Chord: {
        std::string chord;
        for (const std::string& m : kChordModifiers)
          if (below(2) == 1) chord += m + "+";
        if (chord.empty()) chord = pick(kChordModifiers) + "+";
        return "press " + chord + pick(keys);
      }
      case Action::Down:
        return "down " + pick(keys);
      case Action::Up:
        return "up " + pick(keys);
      case Action::DownModifier:
        return "down " + pick(kModifierKeys);
      case Action::UpModifier:
        return "up " + pick(kModifierKeys);
      case Action::Fixed:
        return a.fixed;
    }
  }
  return "press " + pick(keys);
}

std::string RandomKeyScript::partUntil(uint64_t second) {
  std::string script;
  if (!begun_) script = "# random keys, seed " + std::to_string(seed_) + "\n";
  begun_ = true;
  const uint64_t partEndMicros = std::min(endMicros_, second * 1000000);
  // 10 to 100 events a second: 10 to 100 ms apart.
  for (; atMicros_ < partEndMicros; atMicros_ += 10000 + below(90001)) {
    char time[32];
    std::snprintf(time, sizeof time, "%llu.%06llu ",
                  static_cast<unsigned long long>(atMicros_ / 1000000),
                  static_cast<unsigned long long>(atMicros_ % 1000000));
    script += time + action() + "\n";
  }
  return script;
}

}  // namespace keytoy
