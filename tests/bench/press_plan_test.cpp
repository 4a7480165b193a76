// The benchmark's plan of key presses, tried on virtual time: planned from a run with a
// key every 50 ms, then followed press by press in a run of its own, every press must
// come in a key wait (the toy reads it at once rather than throwing it away in a pause)
// and must change the picture exactly when the plan says it will.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "e2e/support/headless_run.h"
#include "probe/press_plan.h"

namespace keytoy {
namespace {

// The clock the benchmark starts the toy at: the star scene first, with its long pause.
constexpr const char* kClock = "12:00:41.00";

std::vector<double> keyReads(const HeadlessRun& run) {
  std::ostringstream text;
  for (const std::string& line : run.trace) text << line << "\n";
  std::istringstream trace(text.str());
  return bench::keyReadSeconds(trace);
}

std::string scriptTime(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

TEST(PressPlan, EveryPlannedPressComesInAKeyWaitAndChangesThePictureAsPlanned) {
  std::string stream;
  for (int i = 1; i <= 1200; ++i) stream += scriptTime(i * 0.05) + " press space\n";
  HeadlessRun planned(kClock, stream, {"--until", "60"});
  ASSERT_EQ(planned.process.status, 0) << planned.process.err;
  // Twenty presses reach past the star's second turn and the pass that plays nothing.
  constexpr int kPresses = 20;
  std::vector<bench::PlannedPress> plan = bench::planPresses(keyReads(planned), kPresses);
  ASSERT_EQ(plan.size(), static_cast<size_t>(kPresses));
  int passesOfNothing = 0;
  for (const bench::PlannedPress& press : plan) passesOfNothing += !press.changesPicture;
  EXPECT_EQ(passesOfNothing, 1) << "the plan should meet the pass that plays nothing once";

  // As the desktop run does: the first press well after the first key wait, each next
  // one when the plan allows, with a snap just before and just after each.
  std::string script;
  std::vector<double> pressTimes;
  double at = 10.0;
  for (int k = 0; k < kPresses; ++k) {
    std::string name = std::to_string(k);
    script += scriptTime(at - 0.002) + " snap before" + name + "\n";
    script += scriptTime(at) + " press space\n";
    script += scriptTime(at + 0.002) + " snap after" + name + "\n";
    pressTimes.push_back(at);
    at += plan[static_cast<size_t>(k)].waitAfterSeconds;
  }
  HeadlessRun followed(kClock, script, {"--until", scriptTime(at)});
  ASSERT_EQ(followed.process.status, 0) << followed.process.err;

  std::vector<double> reads = keyReads(followed);
  ASSERT_EQ(reads.size(), pressTimes.size()) << "a press came in a pause and was thrown away";
  for (size_t k = 0; k < reads.size(); ++k) {
    EXPECT_LT(std::fabs(reads[k] - pressTimes[k]), 0.002) << "press " << k << " waited";
    std::string name = std::to_string(k);
    bool changed = followed.snap("before" + name).pixels != followed.snap("after" + name).pixels;
    EXPECT_EQ(changed, plan[k].changesPicture) << "press " << k;
  }
}

}  // namespace
}  // namespace keytoy
