// When a desktop run may press keys so that each press comes in a key wait of the toy.
// A headless run with the same clock and a key every 50 ms reads a key (a "read" line of
// its trace) within 50 ms of reaching each key wait, and the toy keeps the same time on
// the desktop as on virtual time. So the press that the toy reads at one key wait must
// be followed by the next only after the gap between that read and the next one, and a
// gap as short as the key stream's means that the press started nothing.
#pragma once

#include <istream>
#include <vector>

namespace keytoy::bench {

// Time given beyond each gap, for the desktop's own pace of drawing and sound.
constexpr double kPressMarginSeconds = 0.4;

struct PlannedPress {
  double waitAfterSeconds = 0;  // from this press until the next may come
  bool changesPicture = true;   // false for the pass that plays no scene
};

// The times, in seconds from the start, of the trace's "read" lines.
std::vector<double> keyReadSeconds(std::istream& trace);

// At most `presses` presses, the first at any key wait, each after the one before as the
// reads say; fewer when the reads run out.
std::vector<PlannedPress> planPresses(const std::vector<double>& reads, int presses,
                                      double marginSeconds = kPressMarginSeconds);

}  // namespace keytoy::bench
