#include "platform/web/worklet_clock.h"

#include <algorithm>

namespace keytoy {

uint64_t workletLeadClocks() {
  return SoundClock::leadFor(kWorkletBufferClocks);
}

DeviceProgress workletProgress(uint64_t pageClocks) {
  const uint64_t lead = workletLeadClocks();
  const uint64_t rendered = pageClocks - std::min(pageClocks, lead);
  return DeviceProgress{rendered, rendered + lead};
}

SoundClock workletSoundClock() {
  return SoundClock(SoundFollows::Device, kWorkletBufferClocks);
}

}  // namespace keytoy
