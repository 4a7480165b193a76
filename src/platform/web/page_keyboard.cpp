#include "platform/web/page_keyboard.h"

#include "platform/scan_codes.h"
#include "platform/web/dom_key_codes.h"

namespace keytoy {

void PageKeyboard::key(const PageKey& key, std::vector<KeyEvent>& out) {
  size_t first = out.size();
  int usage = usageForDomCode(key.code);
  if (key.down) {
    keys_.keyDown(usage, key.ctrlHeld ? CtrlKey::Held : CtrlKey::Up, out);
  } else {
    keys_.keyUp(usage, out);
  }
  // Browsers differ on whether a lock key's own press shows its lock before or after it
  // toggled, so that press brings no lock states: the program toggles its own, and every
  // other key brings the browser's, which follow the keyboard's lights.
  if (key.down && (usage == kUsageNumLock || usage == kUsageCapsLock)) return;
  uint8_t locks = 0;
  if (key.numLock) locks |= kFlagNumLock;
  if (key.capsLock) locks |= kFlagCapsLock;
  for (size_t i = first; i < out.size(); ++i) out[i].lockFlags = locks;
}

}  // namespace keytoy
