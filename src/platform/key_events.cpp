#include "platform/key_events.h"

namespace keytoy {

namespace {
constexpr uint8_t kScanCtrl = 0x1D;
constexpr uint8_t kScanNumLockKey = 0x45;
constexpr uint8_t kScanScrollLockKey = 0x46;
}  // namespace

void appendPauseKeyEvents(bool ctrlHeld, std::vector<KeyEvent>& events) {
  if (ctrlHeld) {
    events.push_back({kScanScrollLockKey, true, true});
    events.push_back({kScanScrollLockKey, true, false});
    return;
  }
  events.push_back({kScanCtrl, true, true});
  events.push_back({kScanNumLockKey, false, true});
  events.push_back({kScanCtrl, true, false});
  events.push_back({kScanNumLockKey, false, false});
}

}  // namespace keytoy
