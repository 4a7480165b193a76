#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keytoy {
namespace {

CommandLine parsed(const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  EXPECT_TRUE(parseCommandLine(args, line, error)) << error;
  return line;
}

TEST(CommandLine, TakesValuesAfterTheOptionOrAfterAnEqualsSign) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless", "--clock", "12:00:41.00", "--out", "o", "--volume",
                                 "40", "--until", "3"},
        std::vector<std::string>{"--headless", "--clock=12:00:41.00", "--out=o", "--volume=40",
                                 "--until=3"}}) {
    CommandLine line = parsed(args);
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.headlessOptions.clockCentiseconds, 4324100u);
    EXPECT_EQ(line.headlessOptions.outDir, "o");
    EXPECT_EQ(line.headlessOptions.volumePercent, 40);
    EXPECT_EQ(line.headlessOptions.untilClocks, 3u * kTimerHz);
  }
  EXPECT_EQ(parsed({}).desktop.volumePercent, kFullVolumePercent);
  // Both ends of the range are levels, for either back end.
  EXPECT_EQ(parsed({"--window", "--volume", "0"}).desktop.volumePercent, 0);
  EXPECT_EQ(parsed({"--window", "--volume", "100"}).desktop.volumePercent, 100);
  EXPECT_EQ(parsed({"--headless", "--volume=100"}).headlessOptions.volumePercent, 100);
  EXPECT_EQ(parsed({"-h"}).action, CommandLine::Action::Help);
  EXPECT_EQ(parsed({"--window", "--help", "--bogus"}).action, CommandLine::Action::Help);
  // Parsing again starts afresh: getopt's place in the words is set back.
  EXPECT_TRUE(parsed({"--window"}).desktop.window);
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstandInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--window", "--", "stray"}, "unexpected argument 'stray'"},
      {{"--clock"}, "option '--clock' needs a value"},
      {{"--clock", "25:00:00.00"}, "--clock wants HH:MM:SS.CC"},
      {{"--volume", "101"}, "--volume wants a whole number from 0 to 100, not '101'"},
      {{"--volume", "-1"}, "--volume wants"},
      {{"--volume", "5%"}, "--volume wants"},
      {{"--volume="}, "--volume wants"},
      {{"--window=yes"}, "option '--window' takes no value"},
      {{"--headless", "--help="}, "option '--help' takes no value"},
      // Only the names written in full are options, never a start of one.
      {{"--head"}, "unknown option '--head'"},
      {{"--headless", "--cl", "12:00:00.00"}, "unknown option '--cl'"},
      {{"--headless", "--unt=3"}, "unknown option '--unt'"},
      {{"--win=yes"}, "unknown option '--win'"},
      {{"--vol"}, "unknown option '--vol'"},
      {{"--h"}, "unknown option '--h'"},
      // A value is quoted short, with what is not printable ASCII escaped, as a key
      // script's text is.
      {{"--clock", "\x1b]0;owned\a"}, "--clock wants HH:MM:SS.CC, not '\\x1b]0;owned\\x07'"},
      {{"--volume", std::string(120000, '9')},
       "--volume wants a whole number from 0 to 100, not '" + std::string(40, '9') + "...'"},
      {{"--headless", "--until", "\xc3\xa9"}, "--until wants seconds, not '\\xc3\\xa9'"},
      {{"--\x1b[2J"}, "unknown option '--\\x1b[2J'"},
      {{"st\\ray"}, "unexpected argument 'st\\\\ray'"},
      {{"--headless", "--window"}, "cannot be used together"},
      {{"--out", "o"}, "need --headless"},
      {{"--headless", "--out="}, "--out wants a folder"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine(c.args, line, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_LE(error.size(), 120u) << "a message is one short line";
  }
}

}  // namespace
}  // namespace keytoy
