#include "platform/headless/key_script.h"

#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "platform/key_events.h"
#include "platform/quoted_text.h"
#include "platform/scan_codes.h"

namespace keytoy {

namespace {

struct KeyName {
  uint8_t scanCode;
  bool extended;
};

const std::map<std::string, KeyName>& keyNames() {
  static const std::map<std::string, KeyName> names = [] {
    std::map<std::string, KeyName> m;
    // Letters and digits by their place on the PC keyboard's rows.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const uint8_t rowStarts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i] != 0; ++i)
        m[std::string(1, rows[r][i])] = {static_cast<uint8_t>(rowStarts[r] + i), false};
    for (int d = 1; d <= 9; ++d) m[std::to_string(d)] = {static_cast<uint8_t>(0x01 + d), false};
    m["0"] = {0x0B, false};
    for (int f = 1; f <= 10; ++f)
      m[std::string("f").append(std::to_string(f))] = {static_cast<uint8_t>(0x3A + f), false};
    m["f11"] = {0x57, false};
    m["f12"] = {0x58, false};
    m["space"] = {0x39, false};
    m["enter"] = {0x1C, false};
    m["escape"] = {0x01, false};
    m["tab"] = {0x0F, false};
    m["backspace"] = {0x0E, false};
    m["minus"] = {0x0C, false};
    m["equals"] = {0x0D, false};
    m["left"] = {0x4B, true};
    m["right"] = {0x4D, true};
    m["up"] = {0x48, true};
    m["down"] = {0x50, true};
    m["home"] = {0x47, true};
    m["end"] = {0x4F, true};
    m["pageup"] = {0x49, true};
    m["pagedown"] = {0x51, true};
    m["insert"] = {kScanInsert, true};
    m["delete"] = {0x53, true};
    m["lshift"] = {kScanLeftShift, false};
    m["rshift"] = {kScanRightShift, false};
    m["lctrl"] = {kScanCtrl, false};
    m["rctrl"] = {kScanCtrl, true};
    m["lalt"] = {kScanAlt, false};
    m["ralt"] = {kScanAlt, true};
    m["capslock"] = {kScanCapsLock, false};
    m["numlock"] = {kScanNumLock, false};
    m["scrolllock"] = {kScanScrollLock, false};
    return m;
  }();
  return names;
}

const std::map<std::string, std::string> kModifierKeys = {
    {"ctrl", "lctrl"}, {"alt", "lalt"}, {"shift", "lshift"}};

bool isCtrl(const std::string& key) {
  return key == "lctrl" || key == "rctrl";
}

bool validSnapName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Every complaint about a line reads "FILE:LINE: what is wrong".
// The file's name comes from the command line, escaped as any outside text is.
std::string lineError(const std::string& fileName, uint64_t number, const std::string& what) {
  return escaped(fileName) + ":" + std::to_string(number) + ": " + what;
}

enum class LineRead { Line, TooLong, End };

// Reads the next line into text, without its line end ("\n", or "\r\n" as some editors
// write). It keeps at most kMaxScriptLineBytes of the line, so that a file without line
// ends, such as a device that yields zeros forever, is refused rather than held whole.
LineRead readLine(std::istream& in, std::string& text) {
  text.clear();
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return LineRead::Line;
    if (c == '\r' && (in.peek() == '\n' || in.eof())) continue;
    if (text.size() == kMaxScriptLineBytes) return LineRead::TooLong;
    text.push_back(c);
  }
  return any ? LineRead::Line : LineRead::End;
}

}  // namespace

KeyScriptReader::KeyScriptReader(std::string fileName, std::vector<ScriptEvent>& events)
    : fileName_(std::move(fileName)), events_(events) {}

bool KeyScriptReader::line(uint64_t number, const std::string& text, std::string& error) {
  if (!act(number, text, error)) return false;
  // The count is checked line by line: one line gives at most a few thousand events,
  // so the script's memory stays bounded however long its input goes on.
  if (given_ > kMaxScriptEvents) {
    error = lineError(fileName_, number,
                      "the script has more than " + std::to_string(kMaxScriptEvents) + " events");
    return false;
  }
  return true;
}

bool KeyScriptReader::act(uint64_t number, const std::string& text, std::string& error) {
  std::string content = text.substr(0, text.find('#'));
  std::istringstream in(content);
  std::string time, action, argument, extra;
  if (!(in >> time)) return true;
  auto fail = [&](const std::string& what) {
    error = lineError(fileName_, number, what);
    return false;
  };
  uint64_t clocks = 0;
  if (!parseSecondsToClocks(time, clocks)) return fail(quoted(time) + " is not a time in seconds");
  if (clocks < lastClocks_) return fail("times must not decrease");
  lastClocks_ = clocks;
  if (!(in >> action)) return fail("an action is missing after the time");
  bool hasArgument = static_cast<bool>(in >> argument);
  if (in >> extra) return fail("unexpected " + quoted(extra) + " at the end of the line");
  if (!hasArgument) return fail(quoted(action) + " needs an argument");
  now_ = clocks;

  if (action == "snap") {
    if (argument.size() > kMaxSnapNameLength)
      return fail("a snap name may hold at most " + std::to_string(kMaxSnapNameLength) +
                  " characters");
    if (!validSnapName(argument))
      return fail("a snap name may hold only letters, digits, '-' and '_'");
    ScriptEvent event;
    event.atClocks = now_;
    event.kind = ScriptEvent::Kind::Snap;
    event.snapName = argument;
    events_.push_back(event);
    ++given_;
    return true;
  }
  if (action == "down" || action == "up") {
    if (!keyNames().count(argument) && argument != "pause")
      return fail("unknown key " + quoted(argument));
    if (action == "down")
      keyDown(argument);
    else
      keyUp(argument);
    return true;
  }
  if (action == "press") {
    std::vector<std::string> parts = splitOn(argument, '+');
    std::vector<std::string> modifiers;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      auto it = kModifierKeys.find(parts[i]);
      if (it == kModifierKeys.end())
        return fail("unknown modifier " + quoted(parts[i]) + " (ctrl, alt or shift)");
      modifiers.push_back(it->second);
    }
    const std::string& key = parts.back();
    if (!keyNames().count(key) && key != "pause") return fail("unknown key " + quoted(key));
    for (const std::string& m : modifiers) keyDown(m);
    keyDown(key);
    keyUp(key);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keyUp(*it);
    return true;
  }
  return fail("unknown action " + quoted(action) + " (press, down, up or snap)");
}

void KeyScriptReader::push(KeyEvent key) {
  ScriptEvent event;
  event.atClocks = now_;
  event.key = key;
  events_.push_back(event);
  ++given_;
}

void KeyScriptReader::keyDown(const std::string& name) {
  if (name == "pause") {
    // The Pause key sends its whole sequence, release included, when it goes down.
    const bool ctrlHeld = held_.count("lctrl") > 0 || held_.count("rctrl") > 0;
    std::vector<KeyEvent> sequence;
    appendPauseKeyEvents(ctrlHeld ? CtrlKey::Held : CtrlKey::Up, sequence);
    for (const KeyEvent& k : sequence) push(k);
    return;
  }
  const KeyName& k = keyNames().at(name);
  push(KeyEvent{k.scanCode, KeyMotion::Down, prefixFor(k.extended)});
  if (isCtrl(name) || name == "lalt" || name == "ralt" || name == "lshift" || name == "rshift")
    held_.insert(name);
}

void KeyScriptReader::keyUp(const std::string& name) {
  if (name == "pause") return;
  const KeyName& k = keyNames().at(name);
  push(KeyEvent{k.scanCode, KeyMotion::Up, prefixFor(k.extended)});
  held_.erase(name);
}

bool parseSecondsToClocks(const std::string& text, uint64_t& clocks) {
  // Plain decimals only, converted exactly: whole seconds and up to nine decimals.
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || whole.size() > 9 || fraction.size() > 9) return false;
  if (dot != std::string::npos && fraction.empty()) return false;
  for (char c : whole + fraction)
    if (c < '0' || c > '9') return false;
  uint64_t seconds = std::stoull(whole);
  uint64_t numerator = fraction.empty() ? 0 : std::stoull(fraction);
  uint64_t denominator = 1;
  for (size_t i = 0; i < fraction.size(); ++i) denominator *= 10;
  clocks = seconds * kTimerHz + (numerator * kTimerHz + denominator / 2) / denominator;
  return true;
}

bool parseKeyScript(std::istream& in, const std::string& fileName, std::vector<ScriptEvent>& events,
                    std::string& error) {
  KeyScriptReader reader(fileName, events);
  std::string text;
  uint64_t number = 0;
  for (;;) {
    LineRead read = readLine(in, text);
    if (in.bad()) {
      error = escaped(fileName) + ": cannot be read";
      return false;
    }
    if (read == LineRead::End) return true;
    ++number;
    if (read == LineRead::TooLong) {
      error =
          lineError(fileName, number,
                    "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
      return false;
    }
    if (!reader.line(number, text, error)) return false;
  }
}

}  // namespace keytoy
