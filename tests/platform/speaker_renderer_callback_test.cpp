// The renderer as the desktop's audio callback drives it, with the fullest timeline the
// tone player can make: it must hold every tone and never allocate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/audio/speaker_renderer.h"
#include "platform/host.h"
#include "services/tone_player.h"

namespace {

// Allocations made on this thread while counting is on. Every allocation of the test
// program passes through here, counted or not.
thread_local bool tCounting = false;
thread_local size_t tAllocations = 0;

}  // namespace

// GCC pairs the operators below with their callers once inlined and takes the free() of
// a block from operator new for a mismatch; here both ends are malloc() and free().
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t size) {
  if (tCounting) ++tAllocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace keytoy {
namespace {

// The desktop's audio buffer, 5.3 ms.
constexpr size_t kBufferSamples = 256;
// At most this many records are unfinished: the queue and the sounding one.
constexpr uint64_t kPlayerRecords = kSoundQueueRecords + 1;

// Each buffer the player tops its timeline up to its limit with records of one period,
// the shortest it makes, seeing the timeline the renderer's lead ahead of the render;
// every few buffers it is silenced first, as a key press does, and starts anew.
TEST(SpeakerRendererCallback, HoldsTheTonePlayersFullestTimelineWithoutAllocating) {
  for (int silenceEvery : {1, 3, 50}) {
    SpeakerRenderer renderer;
    std::vector<float> buffer(kBufferSamples);
    uint64_t runStart = 0;  // the first record since the player last went idle or silent
    uint64_t nextStart = 0;
    size_t mostHeld = 0;
    bool allTaken = true;
    tCounting = true;
    tAllocations = 0;
    for (int b = 0; b < 2000; ++b) {
      const uint64_t now = renderer.positionClocks() + SpeakerRenderer::kLeadClocks;
      const uint64_t period = now / kPlayerPeriodClocks;
      if (b % silenceEvery == 0) {
        renderer.silence(now);
        nextStart = period;
      }
      // A record queued while the player is idle or silent starts at the next boundary.
      if (nextStart <= period) runStart = nextStart = period + 1;
      while (nextStart - std::max(period, runStart) < kPlayerRecords) {
        allTaken = renderer.add({nextStart++, SoundKind::Tone, 1, 552}) && allTaken;
      }
      mostHeld = std::max(mostHeld, renderer.tonesHeld());
      renderer.render(buffer.data(), buffer.size());
      mostHeld = std::max(mostHeld, renderer.tonesHeld());
    }
    tCounting = false;
    EXPECT_TRUE(allTaken) << silenceEvery;
    EXPECT_EQ(tAllocations, 0u) << silenceEvery;
    // The player's records, and the tone a silence cut with the one before it.
    EXPECT_LE(mostHeld, kPlayerRecords + 2) << silenceEvery;
    EXPECT_LT(mostHeld, SpeakerRenderer::kToneCapacity) << silenceEvery;
  }
}

}  // namespace
}  // namespace keytoy
