// The built binary in headless mode, run as a user or a recording script would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "e2e/support/headless_run.h"

namespace keytoy {
namespace {

// At 12:00:00.00 the first scene is the red face, which needs no key and is over well
// before one second.
const char* const kNoon = "12:00:00.00";
constexpr int kPeriodAtOneSecond = 582;
constexpr int kPeriodAtThreeSeconds = 1747;

// The adult's keys and what comes of them: the trace's last line, and every key the toy
// read on the way.
struct AdultKeysCase {
  const char* name;
  std::string script;
  std::vector<std::string> extraArgs;
  std::string lastLine;
  std::vector<std::string> reads;
};

void PrintTo(const AdultKeysCase& keys, std::ostream* out) {
  *out << keys.name;
}

const std::string kQuitAtOneSecond = std::to_string(kPeriodAtOneSecond) + " end 0 quit";

// With a lock on or a Shift held, Ctrl+Alt+Q at one second is what a child mashing keys
// makes: a press, read as Alt+Q (code 0, then Q's scan code), and the run goes on.
AdultKeysCase quitKeyIsAPressAfter(const char* name, const char* before) {
  return {name,
          std::string(before) + "1 press ctrl+alt+q\n",
          {"--until", "3"},
          std::to_string(kPeriodAtThreeSeconds) + " end 0 until",
          {std::to_string(kPeriodAtOneSecond) + " read 0 16"}};
}

const AdultKeysCase kAdultKeys[] = {
    {"QuitKeyEndsAtOnce", "1 press ctrl+alt+q\n", {}, kQuitAtOneSecond, {}},
    quitKeyIsAPressAfter("QuitKeyWithNumLockIsAPress", "0.5 press numlock\n"),
    quitKeyIsAPressAfter("QuitKeyWithCapsLockIsAPress", "0.5 press capslock\n"),
    quitKeyIsAPressAfter("QuitKeyWithLeftShiftIsAPress", "0.5 down lshift\n"),
    quitKeyIsAPressAfter("QuitKeyWithRightShiftIsAPress", "0.5 down rshift\n"),
    {"RightHandCtrlAndAltStillQuit",
     "1 down rctrl\n1 down ralt\n1 press q\n",
     {},
     kQuitAtOneSecond,
     {}},
    // Ctrl+NumLock holds the toy until the next key, which is thrown away.
    {"CtrlNumLockPausesUntilTheNextKeyWhichIsDiscarded",
     "1 press ctrl+numlock\n2 press a\n3 press b\n",
     {"--until", "3.5"},
     "2039 end 0 until",  // at 3.5 s
     {std::to_string(kPeriodAtThreeSeconds) + " read 98"}},
    {"QuitDuringAPauseActsAfterTheResume",
     "1 press ctrl+numlock\n1.5 press ctrl+alt+q\n2 press a\n",
     {},
     "1165 end 0 quit",
     {}},
};

class AdultKeys : public ::testing::TestWithParam<AdultKeysCase> {};

TEST_P(AdultKeys, EndTheRunOrArePresses) {
  const AdultKeysCase& keys = GetParam();
  HeadlessRun run(kNoon, keys.script, keys.extraArgs);
  EXPECT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back(), keys.lastLine);
  EXPECT_EQ(run.events("read"), keys.reads);
}

INSTANTIATE_TEST_SUITE_P(HeadlessRun, AdultKeys, ::testing::ValuesIn(kAdultKeys),
                         [](const ::testing::TestParamInfo<AdultKeysCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(HeadlessRun, CtrlBreakEndsThroughTheBreakEndWithItsText) {
  HeadlessRun run(kNoon, "1 press ctrl+pause\n1.8 snap broken\n2 press a\n");
  EXPECT_EQ(run.process.status, 0);
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back(), "1165 end 0 break");
  RgbImage picture;
  ASSERT_TRUE(readPng(run.dir.file("out/broken.png"), picture));
  ASSERT_EQ(picture.width, 320);
  // "*Break*" on the first text row and "Hit any key to return to system" on the
  // second, drawn over the face's light grey background.
  auto inkInRow = [&](int row) {
    int ink = 0;
    for (int y = row * 8; y < row * 8 + 8; ++y)
      for (int x = 0; x < 320; ++x) ink += picture.at(x, y) != 0xAAAAAA && picture.at(x, y) != 0;
    return ink;
  };
  EXPECT_GT(inkInRow(0), 20);
  EXPECT_GT(inkInRow(1), 80);
}

TEST(HeadlessRun, PipedBytesArePressesAndTheirEndEndsTheRun) {
  TempDir dir;
  ProcessResult p = runProcess(KEYTOY_BINARY, {"--headless", "--clock", kNoon, "--out", dir.path()},
                               std::string("ab"));
  EXPECT_EQ(p.status, 0) << p.err;
  std::vector<std::string> trace = readLines(dir.file("trace.log"));
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.back().find("end 0 input-end"), std::string::npos);
  int reads = 0;
  for (const std::string& line : trace) reads += line.find(" read ") != std::string::npos;
  EXPECT_EQ(reads, 2);
}

TEST(HeadlessRun, AQuietOpenPipeLetsVirtualTimeRunOnToItsLimit) {
  // The pipe sends its bytes, or none, and then stays open without a word: the bytes
  // are presses, and then the run goes on without input until --until ends it.
  const int kPeriodAtFiveSeconds = static_cast<int>(5 * 1193182 / 2048);
  for (const std::string& input : {std::string(), std::string("ab")}) {
    SCOPED_TRACE("input \"" + input + "\"");
    TempDir dir;
    ProcessResult p = runProcess(
        KEYTOY_BINARY, {"--headless", "--clock", kNoon, "--out", dir.path(), "--until", "5"}, input,
        20, {}, InputPipe::KeptOpen);
    ASSERT_FALSE(p.timedOut) << "the run waited for input that never came";
    EXPECT_EQ(p.status, 0) << p.err;
    std::vector<std::string> trace = readLines(dir.file("trace.log"));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), std::to_string(kPeriodAtFiveSeconds) + " end 0 until");
    auto reads = std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
      return line.find(" read ") != std::string::npos;
    });
    EXPECT_EQ(reads, static_cast<long>(input.size()));
  }
}

TEST(HeadlessRun, WithoutKeysItRunsToItsTimeLimit) {
  TempDir dir;
  ProcessResult p = runProcess(
      KEYTOY_BINARY, {"--headless", "--clock", kNoon, "--out", dir.path(), "--until", "3"});
  EXPECT_EQ(p.status, 0) << p.err;
  std::vector<std::string> trace = readLines(dir.file("trace.log"));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), std::to_string(kPeriodAtThreeSeconds) + " end 0 until");
}

TEST(HeadlessCommandLine, BadScriptLinesAndOptionsAreStatusTwo) {
  struct Case {
    std::string script;
    std::string expected;  // in the one-line message
  };
  const Case cases[] = {
      {"1 press ctrl+alt+qq\n", "keys:1:"},
      {"# a comment\n\n2 press a\n1 press b\n", "keys:4:"},
      {"1 snap ../escape\n", "keys:1:"},
      {"x press a\n", "keys:1:"},
      {"1 jump a\n", "keys:1:"},
      {"1 press hyper+a\n", "keys:1:"},
      {"1 press\n", "keys:1:"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("keys", c.script);
    ProcessResult p = runProcess(KEYTOY_BINARY, {"--headless", "--keys", dir.file("keys")});
    EXPECT_EQ(p.status, 2) << c.script;
    EXPECT_NE(p.err.find(c.expected), std::string::npos) << c.script << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--headless", "--clock", "25:00:00.00"},
                                             {"--headless", "--clock"},
                                             {"--keys", "x"},
                                             {"--headless", "--window"},
                                             {"--headless", "--until", "-1"},
                                             {"--headless", "--keys", "/nonexistent/keys"}}) {
    ProcessResult p = runProcess(KEYTOY_BINARY, args);
    EXPECT_EQ(p.status, 2) << args[0];
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
}

TEST(HeadlessCommandLine, AKeyScriptThatCannotBeReadIsQuotedWithTheReason) {
  struct Case {
    const char* what;
    std::string name;  // in the folder the toy runs in
    std::string message;
  };
  const Case cases[] = {
      {"missing", "absent", "'absent': No such file or directory"},
      {"a folder", "folder", "'folder': Is a directory"},
      {"under a file", "file/keys", "'file/keys': Not a directory"},
      {"a name with an escape", "\x1b[2J", "'\\x1b[2J': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("file", "");
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0777), 0);
    ProcessResult p = runProcess("/bin/sh", {"-c", "cd \"$0\" && exec \"$@\"", dir.path(),
                                             KEYTOY_BINARY, "--headless", "--keys", c.name});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, "keytoy: cannot read the key script " + c.message + "\n");
  }
}

TEST(HeadlessCommandLine, AMessageOrAnswerThatCannotBeWrittenIsLostAndTheStatusStays) {
  // Standard output and error are pipes whose reader has gone, as `| head -c 0` leaves
  // them.
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--bogus"}, 2},
      {{"--headless", "--keys", "/nonexistent/keys"}, 2},
      {{"--headless", "--out", "/proc/self/out", "--until", "1"}, 1},
      {{"--help"}, 0},
      {{"--version"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : ""));
    Child toy(KEYTOY_BINARY, c.args, {}, "", {}, {1, 2});
    int status = -2;
    ASSERT_TRUE(toy.waitForExit(20000, status));
    EXPECT_EQ(status, c.status) << "-1: ended by a signal";
  }
}

TEST(HeadlessCommandLine, HelpAndVersion) {
  ProcessResult help = runProcess(KEYTOY_BINARY, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: keytoy"), std::string::npos);
  ProcessResult version = runProcess(KEYTOY_BINARY, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("keytoy ", 0), 0u);
}

}  // namespace
}  // namespace keytoy
