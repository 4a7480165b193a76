// A small virtual-time host for unit tests: time passes only in waits, keys arrive at
// scripted clocks, and everything the core sends out is recorded.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "services/run_control.h"

namespace keytoy {

class FakeHost : public Host {
 public:
  // Virtual time and the time of day at time 0.
  uint64_t now = 0;
  uint32_t clockStartCentiseconds = 0;
  uint8_t lockFlags = 0;
  // Ends the run (as a time limit does) once time reaches this; also when a wait
  // would last for ever, so that a faulty test fails instead of hanging.
  uint64_t endAtClocks = kNoDeadline;
  // What the end request says: a time limit unless a test stands in for a window close
  // or a signal.
  EndReason endRequestReason = EndReason::Until;
  bool waitedForever = false;

  struct TimedKey {
    uint64_t atClocks;
    KeyEvent event;
  };
  std::deque<TimedKey> keys;
  Picture lastPicture;
  int picturesShown = 0;
  std::vector<TimedSoundRecord> records;
  std::vector<uint64_t> silences;
  std::vector<std::string> messages;
  std::vector<std::string> keysRead;
  // The deadline of every wait, so that a test can see where a wait sleeps to.
  std::vector<uint64_t> waitDeadlines;

  // A key down and up at the given clock.
  void pressAt(uint64_t atClocks, uint8_t scanCode, KeyPrefix prefix = KeyPrefix::None);
  void keyAt(uint64_t atClocks, uint8_t scanCode, KeyMotion motion,
             KeyPrefix prefix = KeyPrefix::None);

  void showPicture(const Picture& picture) override;
  void soundQueued(const TimedSoundRecord& record, const Picture& drawnBefore) override;
  void soundSilenced(uint64_t atClocks) override;
  bool nextInput(HostInput& input) override;
  uint8_t initialLockFlags() override { return lockFlags; }
  // No person reads the fake's screen, so a break or an error ends without waiting
  // for the key that would answer its prompt; tests of the prompt set it.
  Console console() override { return consoleKind; }
  Console consoleKind{true, false};
  uint64_t nowClocks() override { return now; }
  uint32_t timeOfDayCentiseconds() override;
  uint64_t clockStepClocks(uint32_t steps) override;
  void waitUntil(uint64_t deadlineClocks) override;
  void keyRead(const std::string& key) override { keysRead.push_back(key); }
  void message(const std::string& text) override { messages.push_back(text); }
};

// Seconds to timer clocks, rounded down.
constexpr uint64_t secondsToClocks(double seconds) {
  return static_cast<uint64_t>(seconds * static_cast<double>(kTimerHz));
}

// Runs the entry point to its end on a fresh machine on the fake.
RunResult runOnFakeHost(FakeHost& fake, const std::function<void()>& entry);

}  // namespace keytoy
