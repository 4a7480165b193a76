#include "app/command_line.h"

#include <cctype>

namespace keytoy {

namespace {

bool parseTwoDigits(const std::string& text, size_t at, int limit, int& value) {
  if (at + 2 > text.size()) return false;
  if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return value < limit;
}

}  // namespace

bool parseClock(const std::string& text, uint32_t& centiseconds) {
  // Exactly HH:MM:SS.CC, so that a typo is an error and not some other time.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  int h = 0, m = 0, s = 0, c = 0;
  if (!parseTwoDigits(text, 0, 24, h) || !parseTwoDigits(text, 3, 60, m) ||
      !parseTwoDigits(text, 6, 60, s) || !parseTwoDigits(text, 9, 100, c))
    return false;
  centiseconds = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 100 + c);
  return true;
}

const char* usageText() {
  return "Usage: keytoy [--window] [--clock HH:MM:SS.CC]\n"
         "       keytoy --headless [--clock HH:MM:SS.CC] [--keys FILE] [--out DIR]"
         " [--until SECONDS]\n"
         "\n"
         "A keyboard toy for very young children: every key press plays a short scene\n"
         "of pictures and beeps. An adult quits with Ctrl+Alt+Q (NumLock and CapsLock\n"
         "off, no Shift held).\n"
         "\n"
         "  --window         open a resizable window instead of filling the screen\n"
         "  --clock TIME     start the time of day at TIME (it seeds the scene choice)\n"
         "  --headless       run on virtual time with no window and no sound device\n"
         "  --keys FILE      headless: the keyboard script, one event a line\n"
         "  --out DIR        headless: write trace.log, sound.wav and snapshots to DIR\n"
         "  --until SECONDS  headless: end the run at this virtual time\n"
         "  --help           show this help and exit\n"
         "  --version        show the version and exit\n";
}

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  out = CommandLine{};
  bool window = false, keys = false, outDir = false, until = false;
  std::optional<uint32_t> clock;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      out.action = CommandLine::Action::Help;
      return true;
    } else if (arg == "--version") {
      out.action = CommandLine::Action::Version;
      return true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--window") {
      window = true;
    } else if (arg == "--clock") {
      if (!value(v)) return false;
      uint32_t centiseconds = 0;
      if (!parseClock(v, centiseconds)) {
        error = "--clock wants HH:MM:SS.CC, not '" + v + "'";
        return false;
      }
      clock = centiseconds;
    } else if (arg == "--keys") {
      if (!value(v)) return false;
      out.headlessOptions.keysFile = v;
      keys = true;
    } else if (arg == "--out") {
      if (!value(v)) return false;
      if (v.empty()) {
        error = "--out wants a folder";
        return false;
      }
      out.headlessOptions.outDir = v;
      outDir = true;
    } else if (arg == "--until") {
      if (!value(v)) return false;
      uint64_t clocks = 0;
      if (!parseSecondsToClocks(v, clocks)) {
        error = "--until wants seconds, not '" + v + "'";
        return false;
      }
      out.headlessOptions.untilClocks = clocks;
      until = true;
    } else {
      error = "unknown option '" + arg + "' (try --help)";
      return false;
    }
  }
  if (out.headless && window) {
    error = "--window and --headless cannot be used together";
    return false;
  }
  if (!out.headless && (keys || outDir || until)) {
    error = "--keys, --out and --until need --headless";
    return false;
  }
  out.desktop.window = window;
  out.desktop.clockCentiseconds = clock;
  out.headlessOptions.clockCentiseconds = clock;
  return true;
}

}  // namespace keytoy
