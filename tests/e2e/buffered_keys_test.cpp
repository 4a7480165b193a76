// Which presses survive to start the next scene: those made after a scene's last pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/headless_run.h"

namespace keytoy {
namespace {

// At 12:01:53.00 the four balls come first. A press at 2 s starts their flashes: four
// beep runs with a pause after each but the last, which sounds in periods 1760..1789.
const char* const kFourBallsClock = "12:01:53.00";

int periodOf(const std::string& line) {
  return std::stoi(line.substr(0, line.find(' ')));
}

TEST(BufferedKeys, APressDuringTheLastBeepsStartsTheNextSceneAndOneInAPauseIsLost) {
  struct Case {
    const char* name;
    const char* press;  // the second press
    bool read;          // whether it reaches the loop's key wait
  };
  const Case cases[] = {
      {"during the closing beeps", "3.04 press b\n", true},
      {"in the pause before them", "2.9 press b\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run(kFourBallsClock, std::string("2 press a\n") + c.press + "9 press ctrl+alt+q\n");
    ASSERT_EQ(run.process.status, 0) << run.process.err;
    const std::vector<std::string> reads = run.events("read");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front(), "1165 read 97");
    if (!c.read) {
      EXPECT_EQ(reads.size(), 1u);
      continue;
    }
    // Read in the loop's key wait as soon as the scene is over, with no further press,
    // and the next scene's first tone follows the last beep directly.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].substr(reads[1].find(' ')), " read 98");
    EXPECT_GE(periodOf(reads[1]), 1772);
    EXPECT_LT(periodOf(reads[1]), 1790);
    bool soundAfter = false;
    for (const std::string& line : run.events("sound")) {
      bool beep = line.find(" 552") != std::string::npos || line.find(" 37") != std::string::npos;
      soundAfter |= !beep && periodOf(line) >= 1790 && periodOf(line) < 1800;
    }
    EXPECT_TRUE(soundAfter) << "the next scene started without another press";
  }
}

}  // namespace
}  // namespace keytoy
