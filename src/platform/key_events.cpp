#include "platform/key_events.h"

#include "platform/scan_codes.h"

namespace keytoy {

void appendPauseKeyEvents(CtrlKey ctrl, std::vector<KeyEvent>& events) {
  if (ctrl == CtrlKey::Held) {
    events.push_back({kScanScrollLock, true, true});
    events.push_back({kScanScrollLock, true, false});
    return;
  }
  events.push_back({kScanCtrl, true, true});
  events.push_back({kScanNumLock, false, true});
  events.push_back({kScanCtrl, true, false});
  events.push_back({kScanNumLock, false, false});
}

}  // namespace keytoy
