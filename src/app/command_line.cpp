#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/quoted_text.h"
// parseClock, which reads --clock, is the seam's, as the browser reads its clock the same way.
#include "platform/time_of_day.h"

namespace keytoy {

namespace {

// A whole number from 0 to 100, with nothing around it.
bool parsePercent(const std::string& text, int& percent) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  percent = std::atoi(text.c_str());
  return percent <= 100;
}

// The long options; each has a one-letter code that only this table uses.
enum OptionCode : int {
  kHelp = 'h',
  kVersion = 'V',
  kHeadless = 'H',
  kWindow = 'w',
  kClock = 'c',
  kKeys = 'k',
  kOut = 'o',
  kUntil = 'u',
  kVolume = 'v',
};
const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},           {"version", no_argument, nullptr, kVersion},
    {"headless", no_argument, nullptr, kHeadless},   {"window", no_argument, nullptr, kWindow},
    {"clock", required_argument, nullptr, kClock},   {"keys", required_argument, nullptr, kKeys},
    {"out", required_argument, nullptr, kOut},       {"until", required_argument, nullptr, kUntil},
    {"volume", required_argument, nullptr, kVolume}, {nullptr, 0, nullptr, 0},
};
// '+' stops at the first word that is not an option, ':' reports a missing value apart
// from an unknown option; -h is the one short option.
const char* const kShortOptions = "+:h";

// The long option of this name ("--clock"), written in full; null for any other word.
const option* optionNamed(const std::string& name) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && name == std::string("--") + o.name) return &o;
  }
  return nullptr;
}

}  // namespace

const char* usageText() {
  return "Usage: keytoy [--window] [--clock HH:MM:SS.CC] [--volume PERCENT]\n"
         "       keytoy --headless [--clock HH:MM:SS.CC] [--keys FILE] [--out DIR]"
         " [--until SECONDS] [--volume PERCENT]\n"
         "\n"
         "A keyboard toy for very young children: every key press plays a short scene\n"
         "of pictures and beeps. An adult quits with Ctrl+Alt+Q (NumLock and CapsLock\n"
         "off, no Shift held).\n"
         "\n"
         "  --window          open a resizable window instead of filling the screen\n"
         "  --clock TIME      start the time of day at TIME (it seeds the scene choice)\n"
         "  --volume PERCENT  the sound's level, 0 (silent) to 100 (the default)\n"
         "  --headless        run on virtual time with no window and no sound device\n"
         "  --keys FILE       headless: the keyboard script, one event a line\n"
         "  --out DIR         headless: write trace.log, sound.wav and snapshots to DIR\n"
         "  --until SECONDS   headless: end the run at this virtual time\n"
         "  -h, --help        show this help and exit\n"
         "  --version         show the version and exit\n";
}

namespace {

// The words as getopt_long wants them: writable C strings, with the program's name first.
struct Words {
  explicit Words(const std::vector<std::string>& args) {
    words.reserve(args.size() + 1);
    words.emplace_back("keytoy");
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words.size()); }
  // The word at getopt_long's place; optind is 0 before the first word only.
  std::string atPlace() const {
    const int at = std::max(optind, 1);
    return at < count() ? words[static_cast<size_t>(at)] : "";
  }

  std::vector<std::string> words;
  std::vector<char*> argv;
};

// What the options said, before they are checked against each other.
struct Given {
  bool window = false, keys = false, outDir = false, until = false;
  std::optional<uint32_t> clock;
  int volumePercent = kFullVolumePercent;
};

// Takes one option of the table with its value; false, with the error, for a value it
// does not take.
bool takeOption(int code, const std::string& value, CommandLine& out, Given& given,
                std::string& error) {
  switch (code) {
    case kHeadless:
      out.headless = true;
      return true;
    case kWindow:
      given.window = true;
      return true;
    case kClock: {
      uint32_t centiseconds = 0;
      if (!parseClock(value, centiseconds)) {
        error = "--clock wants HH:MM:SS.CC, not " + quoted(value);
        return false;
      }
      given.clock = centiseconds;
      return true;
    }
    case kKeys:
      out.headlessOptions.keysFile = value;
      given.keys = true;
      return true;
    case kOut:
      if (value.empty()) {
        error = "--out wants a folder";
        return false;
      }
      out.headlessOptions.outDir = value;
      given.outDir = true;
      return true;
    case kUntil: {
      uint64_t clocks = 0;
      if (!parseSecondsToClocks(value, clocks)) {
        error = "--until wants seconds, not " + quoted(value);
        return false;
      }
      out.headlessOptions.untilClocks = clocks;
      given.until = true;
      return true;
    }
    case kVolume:
      if (!parsePercent(value, given.volumePercent)) {
        error = "--volume wants a whole number from 0 to 100, not " + quoted(value);
        return false;
      }
      return true;
    default:
      return false;
  }
}

// Why getopt_long could not take a word: a value missing, a value given to an option
// that takes none, or no option of that name.
std::string refusal(int code, const std::string& word, const std::string& name) {
  if (code == ':') return "option " + quoted(word) + " needs a value";
  if (const option* named = optionNamed(name);
      named != nullptr && named->has_arg == no_argument && name != word) {
    return "option " + quoted(name) + " takes no value";
  }
  return "unknown option " + quoted(name) + " (try --help)";
}

// The options that never go together, or only together; then each back end's share.
bool settle(const Given& given, CommandLine& out, std::string& error) {
  if (out.headless && given.window) {
    error = "--window and --headless cannot be used together";
    return false;
  }
  if (!out.headless && (given.keys || given.outDir || given.until)) {
    error = "--keys, --out and --until need --headless";
    return false;
  }
  out.desktop.window = given.window;
  out.desktop.clockCentiseconds = given.clock;
  out.desktop.volumePercent = given.volumePercent;
  out.headlessOptions.clockCentiseconds = given.clock;
  out.headlessOptions.volumePercent = given.volumePercent;
  return true;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  out = CommandLine{};
  Words words(args);
  Given given;
  // 0 starts getopt afresh, so that the command line can be parsed more than once.
  optind = 0;
  opterr = 0;
  for (;;) {
    // getopt_long looks at one word at a time, the option, and may take the next as its
    // value.
    const std::string word = words.atPlace();
    int index = -1;
    int code = getopt_long(words.count(), words.argv.data(), kShortOptions, kOptions, &index);
    if (code == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    // getopt_long takes any unambiguous start of a long option's name for the option;
    // only the names the documentation gives are options, so that a misspelt one cannot
    // quietly mean another.
    const std::string name = word.substr(0, word.find('='));
    if ((index >= 0 || code == ':') && optionNamed(name) == nullptr) {
      error = "unknown option " + quoted(name) + " (try --help)";
      return false;
    }
    if (code == kHelp || code == kVersion) {
      out.action = code == kHelp ? CommandLine::Action::Help : CommandLine::Action::Version;
      return true;
    }
    if (code == ':' || code == '?') {
      error = refusal(code, word, name);
      return false;
    }
    if (!takeOption(code, value, out, given, error)) return false;
  }
  if (optind < words.count()) {
    error =
        "unexpected argument " + quoted(words.words[static_cast<size_t>(optind)]) + " (try --help)";
    return false;
  }
  return settle(given, out, error);
}

}  // namespace keytoy
