#include "probe/press_plan.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace keytoy::bench {

namespace {
// The trace counts in player periods of 2048 timer clocks of 1193182 Hz.
constexpr double kSecondsPerPeriod = 2048.0 / 1193182.0;
// A gap no longer than this means the next read came with the very next key of the
// 50 ms stream: the press before it played nothing.
constexpr double kNothingPlayedSeconds = 0.1;
}  // namespace

std::vector<double> keyReadSeconds(std::istream& trace) {
  std::vector<double> reads;
  std::string line;
  while (std::getline(trace, line)) {
    std::istringstream fields(line);
    uint64_t period = 0;
    std::string event;
    if (fields >> period >> event && event == "read")
      reads.push_back(static_cast<double>(period) * kSecondsPerPeriod);
  }
  return reads;
}

std::vector<PlannedPress> planPresses(const std::vector<double>& reads, int presses,
                                      double marginSeconds) {
  std::vector<PlannedPress> plan;
  for (size_t k = 0; k + 1 < reads.size() && plan.size() < static_cast<size_t>(presses); ++k) {
    double gap = reads[k + 1] - reads[k];
    plan.push_back({gap + marginSeconds, gap > kNothingPlayedSeconds});
  }
  return plan;
}

}  // namespace keytoy::bench
