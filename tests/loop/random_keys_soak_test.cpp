// The whole toy on the headless host under random keys for an hour of virtual time
// (KEYTOY_SOAK_SEED and KEYTOY_SOAK_SECONDS choose another seed and length). A run
// that ends starts the next one on the rest of the script, until the script is used
// up. The script comes in parts that each stay under the cap on a script's events, as
// a run's --keys must, however long the soak: a part that is used up ends its run, and
// the next run takes the next part. Each run must end only through an exact quit chord,
// the break end or the end of its script, soon after the first chord that ends it, and
// the host must keep nothing that grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

#include "loop/scene_loop.h"
#include "platform/headless/headless_host.h"
#include "platform/scan_codes.h"
#include "services/machine.h"
#include "services/run_control.h"
#include "support/random_key_script.h"

namespace keytoy {
namespace {

constexpr uint64_t kSecondClocks = kTimerHz;
// How long the first ending chord may take to end the run: until the next boundary,
// or after a pause until the next key that resumes, which at 10 keys a second or more
// comes well within this.
constexpr uint64_t kEndWithinClocks = 10 * kSecondClocks;
// A part of the script: at most 100 lines a second of at most eight events each (a chord
// of three modifiers), 800000 events, under the cap of a million.
constexpr uint64_t kPartSeconds = 1000;

uint64_t fromEnvironment(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Passes everything through to the headless host, and looks at each key on its way to
// the program: which modifiers are physically held, from the keys themselves, and the
// lock states the toy holds just before the key.
class ObservingHost : public Host {
 public:
  explicit ObservingHost(HeadlessHost& inner) : inner_(inner) {}

  std::optional<uint64_t> firstExactQuit;  // Q with Ctrl and Alt, no Shift, locks off
  std::optional<uint64_t> firstBreak;      // Ctrl+Break while not paused
  HeadlessKept mostKept;
  std::vector<std::string> messages;

  bool nextInput(HostInput& input) override {
    if (!inner_.nextInput(input)) return false;
    if (input.kind == HostInput::Kind::Key) look(input.key);
    HeadlessKept kept = inner_.kept();
    mostKept.soundEvents = std::max(mostKept.soundEvents, kept.soundEvents);
    mostKept.traceBytes = std::max(mostKept.traceBytes, kept.traceBytes);
    mostKept.keys = std::max(mostKept.keys, kept.keys);
    return true;
  }

  void showPicture(const Picture& picture) override { inner_.showPicture(picture); }
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override {
    inner_.soundQueued(record, drawnBefore);
  }
  // The scenes never silence the speaker: a silence is an ending's first act, and keys
  // that come after it answer the ending's prompt, not the program.
  void soundSilenced(uint64_t atClocks) override {
    ending_ = true;
    inner_.soundSilenced(atClocks);
  }
  uint64_t soundNowClocks() override { return inner_.soundNowClocks(); }
  void waitForSound(uint64_t deadline) override { inner_.waitForSound(deadline); }
  uint8_t initialLockFlags() override { return inner_.initialLockFlags(); }
  Console console() override { return inner_.console(); }
  InputByte readInputByte() override { return inner_.readInputByte(); }
  uint64_t nowClocks() override { return inner_.nowClocks(); }
  uint32_t timeOfDayCentiseconds() override { return inner_.timeOfDayCentiseconds(); }
  uint64_t clockStepClocks(uint32_t steps) override { return inner_.clockStepClocks(steps); }
  void waitUntil(uint64_t deadline) override { inner_.waitUntil(deadline); }
  void keyRead(const std::string& key) override { inner_.keyRead(key); }
  void message(const std::string& text) override { messages.push_back(text); }
  int shutDown(int status, EndReason reason) override { return inner_.shutDown(status, reason); }

 private:
  void look(const KeyEvent& key) {
    const uint8_t code = key.scanCode;
    if (code == kScanCtrl) (key.extended ? rightCtrl_ : leftCtrl_) = key.down;
    if (code == kScanAlt) (key.extended ? rightAlt_ : leftAlt_) = key.down;
    if (!key.extended && code == kScanLeftShift) leftShift_ = key.down;
    if (!key.extended && code == kScanRightShift) rightShift_ = key.down;
    if (!key.down || ending_) return;
    bool ctrl = leftCtrl_ || rightCtrl_, alt = leftAlt_ || rightAlt_;
    bool shift = leftShift_ || rightShift_;
    bool locksOff = (machine().keyboard.flags & kLockFlags) == 0;
    uint64_t now = inner_.nowClocks();
    if (code == kScanQ && ctrl && alt && !shift && locksOff && !firstExactQuit)
      firstExactQuit = now;
    if (code == kScanScrollLock && ctrl && !alt && !machine().keyboard.paused && !firstBreak)
      firstBreak = now;
  }

  HeadlessHost& inner_;
  bool ending_ = false;
  bool leftCtrl_ = false, rightCtrl_ = false, leftAlt_ = false, rightAlt_ = false;
  bool leftShift_ = false, rightShift_ = false;
};

TEST(RandomKeysSoak, EndsOnlyThroughItsEndingsAndKeepsNothingThatGrows) {
  const uint64_t seed = fromEnvironment("KEYTOY_SOAK_SEED", 20240611);
  const uint64_t seconds = fromEnvironment("KEYTOY_SOAK_SECONDS", 3600);
  SCOPED_TRACE("KEYTOY_SOAK_SEED=" + std::to_string(seed) +
               " KEYTOY_SOAK_SECONDS=" + std::to_string(seconds));
  RandomKeyScript source(seed, seconds);
  const uint64_t totalClocks = seconds * kSecondClocks;

  int runs = 0, quits = 0, breaks = 0;
  std::vector<ScriptEvent> part;  // the events of the part in play, timed from the soak's start
  uint64_t partEndClocks = 0;
  size_t next = 0;  // the first event of the next run's script
  for (uint64_t start = 0; start < totalClocks; ++runs) {
    SCOPED_TRACE("run " + std::to_string(runs) + " from " + std::to_string(start / kTimerHz) +
                 " s");
    if (start == partEndClocks) {
      // The parser holds each part to the cap on a script's events.
      const uint64_t partEndSeconds = start / kSecondClocks + kPartSeconds;
      std::istringstream text(source.partUntil(partEndSeconds));
      part.clear();
      std::string error;
      ASSERT_TRUE(parseKeyScript(text, "random", part, error)) << error;
      partEndClocks = std::min(partEndSeconds * kSecondClocks, totalClocks);
      next = 0;
    } else {
      // The next run begins after the instant the last one ended, whose keys it has used.
      while (next < part.size() && part[next].atClocks <= start) ++next;
    }
    std::vector<ScriptEvent> rest;
    for (size_t i = next; i < part.size(); ++i) {
      rest.push_back(part[i]);
      rest.back().atClocks -= start;
    }
    HeadlessOptions options;
    options.clockCentiseconds = static_cast<uint32_t>((seed + start) % 8640000);
    options.untilClocks = partEndClocks - start;
    std::string error;
    std::unique_ptr<HeadlessHost> host = makeHeadlessHost(options, std::move(rest), error);
    ASSERT_TRUE(host) << error;
    ObservingHost observer(*host);
    RunResult result = runProgram(observer, keytoyMain);
    const uint64_t end = host->nowClocks();

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(observer.messages.empty()) << observer.messages.front();
    switch (result.reason) {
      case EndReason::Quit:
        ++quits;
        ASSERT_TRUE(observer.firstExactQuit) << "quit without an exact quit chord";
        break;
      case EndReason::Break:
        ++breaks;
        ASSERT_TRUE(observer.firstBreak) << "the break end without Ctrl+Break";
        break;
      case EndReason::Until:
        EXPECT_EQ(end, options.untilClocks);
        break;
      default:
        FAIL() << "ended by " << endReasonName(result.reason);
    }
    for (const std::optional<uint64_t>& chord : {observer.firstExactQuit, observer.firstBreak}) {
      if (chord) {
        EXPECT_LE(*chord, end);
        EXPECT_LE(end, *chord + kEndWithinClocks) << "an ending chord did not end the run";
      }
    }
    EXPECT_EQ(observer.mostKept.soundEvents, 0u) << "without --out no sound is kept";
    EXPECT_EQ(observer.mostKept.traceBytes, 0u);
    EXPECT_LE(observer.mostKept.keys, 16u) << "keys pile up undelivered";
    ASSERT_GT(end, 0u);
    start += end;
  }
  std::cout << runs << " runs over " << seconds << " virtual seconds: " << quits << " quits, "
            << breaks << " break ends\n";
  EXPECT_GT(quits + breaks, 0) << "no ending chord in the whole script";
}

}  // namespace
}  // namespace keytoy
