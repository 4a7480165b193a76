#include "support/fake_host.h"

#include <algorithm>

#include "platform/time_of_day.h"
#include "services/run_control.h"

namespace keytoy {

void FakeHost::pressAt(uint64_t atClocks, uint8_t scanCode, KeyPrefix prefix) {
  keyAt(atClocks, scanCode, KeyMotion::Down, prefix);
  keyAt(atClocks, scanCode, KeyMotion::Up, prefix);
}

void FakeHost::keyAt(uint64_t atClocks, uint8_t scanCode, KeyMotion motion, KeyPrefix prefix) {
  keys.push_back({atClocks, KeyEvent{scanCode, motion, prefix}});
}

void FakeHost::showPicture(const Picture& picture) {
  lastPicture = picture;
  ++picturesShown;
}

void FakeHost::soundQueued(const TimedSoundRecord& record, const Picture& /*drawnBefore*/) {
  records.push_back(record);
}

void FakeHost::soundSilenced(uint64_t atClocks) {
  silences.push_back(atClocks);
}

bool FakeHost::nextInput(HostInput& input) {
  if (!keys.empty() && keys.front().atClocks <= now) {
    input = HostInput{HostInput::Kind::Key, keys.front().event, EndReason::Quit};
    keys.pop_front();
    return true;
  }
  if (waitedForever || now >= endAtClocks) {
    input = HostInput{HostInput::Kind::EndRequest, KeyEvent{}, endRequestReason};
    return true;
  }
  return false;
}

uint32_t FakeHost::timeOfDayCentiseconds() {
  return centisecondsAfter(clockStartCentiseconds, now);
}

uint64_t FakeHost::clockStepClocks(uint32_t steps) {
  return centisecondStepClocks(now, steps);
}

void FakeHost::waitUntil(uint64_t deadlineClocks) {
  waitDeadlines.push_back(deadlineClocks);
  uint64_t until = std::min(deadlineClocks, endAtClocks);
  if (!keys.empty()) until = std::min(until, keys.front().atClocks);
  if (until == kNoDeadline) {
    waitedForever = true;
    return;
  }
  now = std::max(now, until);
}

RunResult runOnFakeHost(FakeHost& fake, const std::function<void()>& entry) {
  return runProgram(fake, entry);
}

}  // namespace keytoy
