#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

namespace keytoy {
namespace {

// A script that never ends, as a pipe from a program that runs forever would be: it yields
// its pattern over and over. It gives up after 16 MiB, far beyond where the reader must
// stop, so that a reader without bounds fails the test instead of running out of memory.
class EndlessSource : public std::streambuf {
 public:
  explicit EndlessSource(const std::string& pattern) {
    while (chunk_.size() < 256) chunk_ += pattern;
  }
  uint64_t bytesGiven() const { return given_; }

 protected:
  int_type underflow() override {
    if (given_ >= (uint64_t{16} << 20)) return traits_type::eof();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    given_ += chunk_.size();
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string chunk_;
  uint64_t given_ = 0;
};

std::string parseError(std::istream& in) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(parseKeyScript(in, "keys", events, error));
  return error;
}

std::string parseError(const std::string& text) {
  std::istringstream in(text);
  return parseError(in);
}

std::vector<ScriptEvent> parse(const std::string& text) {
  std::istringstream in(text);
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(parseKeyScript(in, "keys", events, error)) << error;
  return events;
}

TEST(KeyScript, SecondsBecomeExactClocks) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t clocks;
  };
  // The latest time has nine digits before the point and nine after.
  const Case cases[] = {
      {"0", true, 0},
      {"1", true, 1193182},
      {"0.5", true, 596591},
      {"2.25", true, 2684660},
      {"0.000001", true, 1},
      {"1.", false, 0},
      {".5", false, 0},
      {"-1", false, 0},
      {"1e3", false, 0},
      {"", false, 0},
      {"1.2.3", false, 0},
      {"12345678901", false, 0},
      {"999999999.999999999", true, 1193182000000000},
      {"1000000000", false, 0},
      {"0.0000000001", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t clocks = 99;
    EXPECT_EQ(parseSecondsToClocks(c.text, clocks), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(clocks, c.clocks) << c.text;
    }
  }
}

TEST(KeyScript, AChordPressesModifiersInOrderAndReleasesThemInReverse) {
  std::vector<ScriptEvent> events = parse("1 press ctrl+alt+q\n");
  ASSERT_EQ(events.size(), 6u);
  const uint8_t codes[] = {0x1D, 0x38, 0x10, 0x10, 0x38, 0x1D};
  const bool downs[] = {true, true, true, false, false, false};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(events[i].atClocks, 1193182u);
    EXPECT_EQ(events[i].key.scanCode, codes[i]) << i;
    EXPECT_EQ(events[i].key.down, downs[i]) << i;
    EXPECT_FALSE(events[i].key.extended);
  }
}

TEST(KeyScript, ExtendedKeysCommentsAndSnaps) {
  std::vector<ScriptEvent> events = parse(
      "# comment\n\n  0.5 down rctrl  # held\n0.5 up rctrl\n2 snap after-face_1\n3 press left\n");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_TRUE(events[0].key.extended);
  EXPECT_EQ(events[0].key.scanCode, 0x1D);
  EXPECT_EQ(events[2].kind, ScriptEvent::Kind::Snap);
  EXPECT_EQ(events[2].snapName, "after-face_1");
  EXPECT_EQ(events[3].key.scanCode, 0x4B);
  EXPECT_TRUE(events[3].key.extended);
}

TEST(KeyScript, PauseIsCtrlNumLockAloneAndBreakWithCtrl) {
  std::vector<ScriptEvent> pause = parse("1 press pause\n");
  ASSERT_EQ(pause.size(), 4u);
  EXPECT_EQ(pause[0].key.scanCode, 0x1D);
  EXPECT_EQ(pause[1].key.scanCode, 0x45);
  std::vector<ScriptEvent> breakKey = parse("1 press ctrl+pause\n");
  ASSERT_EQ(breakKey.size(), 4u);  // Ctrl down, Break down and up, Ctrl up
  EXPECT_EQ(breakKey[1].key.scanCode, 0x46);
  EXPECT_TRUE(breakKey[1].key.extended);
  std::vector<ScriptEvent> held = parse("1 down lctrl\n1 press pause\n1 up lctrl\n");
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[1].key.scanCode, 0x46);
}

TEST(KeyScript, ErrorsNameTheFileAndLine) {
  const char* bad[] = {
      "1 press\n",   "1 press a b\n", "1 down nokey\n", "2 press a\n1 press a\n", "1 snap a/b\n",
      "1 snap ..\n", "1 fly a\n",     "a press a\n",    "1 press ctrl+\n"};
  for (const char* text : bad) {
    std::istringstream in(text);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(parseKeyScript(in, "k.txt", events, error)) << text;
    EXPECT_EQ(error.rfind("k.txt:", 0), 0u) << error;
  }
  // The name comes from the command line: escaped, as any outside text is.
  std::istringstream in("1 press\n");
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(parseKeyScript(in, "k\x1b[2J\\", events, error));
  EXPECT_EQ(error.rfind("k\\x1b[2J\\\\:1: ", 0), 0u) << error;
}

TEST(KeyScript, ASnapNameHoldsAtMost100Characters) {
  std::vector<ScriptEvent> events = parse("1 snap " + std::string(100, 'n') + "\n");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].snapName, std::string(100, 'n'));
  EXPECT_EQ(parseError("1 snap " + std::string(101, 'n') + "\n"),
            "keys:1: a snap name may hold at most 100 characters");
  EXPECT_EQ(parseError("1 snap a.png\n"),
            "keys:1: a snap name may hold only letters, digits, '-' and '_'");
}

TEST(KeyScript, MessagesQuoteAShortEscapedExcerptOfTheScript) {
  struct Case {
    std::string script;
    std::string error;
  };
  const std::string a40(40, 'a');
  const std::string x10 = "\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01";
  const Case cases[] = {
      {"\a press a", "keys:1: '\\x07' is not a time in seconds"},
      {"1 \x1b[2J", "keys:1: '\\x1b[2J' needs an argument"},
      {"1 press a \x7f", "keys:1: unexpected '\\x7f' at the end of the line"},
      {"1 press \xc3\xa9", "keys:1: unknown key '\\xc3\\xa9'"},
      {std::string("1 down \0x", 9), "keys:1: unknown key '\\x00x'"},
      {"1 down a\\b", "keys:1: unknown key 'a\\\\b'"},
      {"1 press \x1b]0;+a", "keys:1: unknown modifier '\\x1b]0;' (ctrl, alt or shift)"},
      {"1 down " + a40, "keys:1: unknown key '" + a40 + "'"},
      {"1 down " + a40 + "b", "keys:1: unknown key '" + a40 + "...'"},
      {"1 " + std::string(4000, 'c') + " a",
       "keys:1: unknown action '" + std::string(40, 'c') + "...' (press, down, up or snap)"},
      {"1 down " + std::string(10, '\x01'), "keys:1: unknown key '" + x10 + "'"},
      {"1 down " + std::string(11, '\x01'), "keys:1: unknown key '" + x10 + "...'"},
      {"1 down " + std::string(39, 'a') + "\x1b",
       "keys:1: unknown key '" + std::string(39, 'a') + "...'"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.script), c.error);
}

TEST(KeyScript, ALineHoldsAtMost4096BytesBeforeItsLineEnd) {
  auto line = [](size_t bytes) {
    std::string text = "1 press a #";
    text.resize(bytes, 'x');
    return text;
  };
  const std::string first = "0 press b\n";
  for (const std::string& script :
       {first + line(4096) + "\n", first + line(4096) + "\r\n", first + line(4096)}) {
    EXPECT_EQ(parse(script).size(), 4u);
  }
  for (const std::string& script : {first + line(4097) + "\n", first + line(4097)}) {
    EXPECT_EQ(parseError(script), "keys:2: the line is longer than 4096 bytes");
  }
}

TEST(KeyScript, AnEndlessLineEndsInAnErrorWithoutBeingHeld) {
  EndlessSource zeros(std::string(1, '\0'));
  std::istream in(&zeros);
  EXPECT_EQ(parseError(in), "keys:1: the line is longer than 4096 bytes");
  EXPECT_LE(zeros.bytesGiven(), 8192u);
}

TEST(KeyScript, AScriptGivesAtMostAMillionEvents) {
  // Each line holds 999 Alts and an A, each going down and up: 2000 events.
  std::string line = "1 press ";
  for (int i = 0; i < 999; ++i) line += "alt+";
  line += "a\n";
  std::string million;
  for (int i = 0; i < 500; ++i) million += line;
  EXPECT_EQ(parse(million).size(), 1000000u);
  EXPECT_EQ(parseError(million + "2 down a\n"),
            "keys:501: the script has more than 1000000 events");
  // An endless script, as from a program that prints the same line forever, ends in
  // the same error instead of filling the memory.
  EndlessSource presses(line);
  std::istream in(&presses);
  EXPECT_EQ(parseError(in), "keys:501: the script has more than 1000000 events");
}

TEST(KeyScript, LinesAreCountedPastWhat32BitsHold) {
  std::vector<ScriptEvent> events;
  KeyScriptReader reader("keys", events);
  std::string error;
  EXPECT_TRUE(reader.line(2147483648, "1 press a", error)) << error;
  EXPECT_FALSE(reader.line(4294967297, "0 press a", error));
  EXPECT_EQ(error, "keys:4294967297: times must not decrease");
}

}  // namespace
}  // namespace keytoy
