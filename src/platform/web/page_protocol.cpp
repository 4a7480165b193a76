#include "platform/web/page_protocol.h"

#include <algorithm>
#include <cmath>

#include "platform/host.h"

namespace keytoy {

uint64_t pageClocksAfter(double elapsedMilliseconds) {
  double elapsed = std::max(0.0, elapsedMilliseconds);
  return static_cast<uint64_t>(std::llround(elapsed * static_cast<double>(kTimerHz) / 1000.0));
}

}  // namespace keytoy
