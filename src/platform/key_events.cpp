#include "platform/key_events.h"

#include "platform/scan_codes.h"

namespace keytoy {

void appendPauseKeyEvents(CtrlKey ctrl, std::vector<KeyEvent>& events) {
  if (ctrl == CtrlKey::Held) {
    events.push_back({kScanScrollLock, KeyMotion::Down, KeyPrefix::Extended});
    events.push_back({kScanScrollLock, KeyMotion::Up, KeyPrefix::Extended});
    return;
  }
  events.push_back({kScanCtrl, KeyMotion::Down, KeyPrefix::Extended});
  events.push_back({kScanNumLock, KeyMotion::Down});
  events.push_back({kScanCtrl, KeyMotion::Up, KeyPrefix::Extended});
  events.push_back({kScanNumLock, KeyMotion::Up});
}

}  // namespace keytoy
