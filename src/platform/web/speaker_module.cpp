// The worklet's speaker as a WebAssembly module of its own, without any JavaScript
// runtime: the AudioWorklet's script (web/speaker-worklet.js) instantiates it and calls
// these functions from the audio thread. Times come as doubles, which hold every clock
// of a run exactly.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/web/worklet_speaker.h"

namespace {

// One render quantum of the Web Audio API is 128 frames; this holds several.
constexpr size_t kMostFrames = 4096;

std::unique_ptr<keytoy::WorkletSpeaker> speaker;
std::array<float, kMostFrames> samples{};

uint64_t clocksFrom(double value) {
  return value <= 0 ? 0 : static_cast<uint64_t>(value);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void speaker_open(int sampleRateHz) {
  speaker = std::make_unique<keytoy::WorkletSpeaker>(static_cast<uint32_t>(sampleRateHz));
}

EMSCRIPTEN_KEEPALIVE void speaker_anchor(double programNowClocks) {
  if (speaker) speaker->anchor(clocksFrom(programNowClocks));
}

EMSCRIPTEN_KEEPALIVE void speaker_add(double startPeriod, int tone, int lengthPeriods, int divisor,
                                      double programNowClocks) {
  if (!speaker) return;
  keytoy::TimedSoundRecord record;
  record.startPeriod = clocksFrom(startPeriod);
  record.kind = tone != 0 ? keytoy::SoundKind::Tone : keytoy::SoundKind::Gap;
  record.lengthPeriods = static_cast<uint16_t>(lengthPeriods);
  record.divisor = static_cast<uint16_t>(divisor);
  speaker->add(record, clocksFrom(programNowClocks));
}

EMSCRIPTEN_KEEPALIVE void speaker_silence(double atClocks) {
  if (speaker) speaker->silence(clocksFrom(atClocks));
}

// Renders the next frames and returns where they are; silence before speaker_open.
EMSCRIPTEN_KEEPALIVE float* speaker_render(int frames) {
  auto count =
      static_cast<size_t>(frames) < kMostFrames ? static_cast<size_t>(frames) : kMostFrames;
  if (speaker) {
    speaker->render(samples.data(), count);
  } else {
    samples.fill(0.0f);
  }
  return samples.data();
}

// What the speaker has done, one number at a time: records, silences, dropped, anchors,
// the loudest sample, late records, the least lead (-1 before a record came in time).
EMSCRIPTEN_KEEPALIVE double speaker_report(int field) {
  if (!speaker) return 0;
  const keytoy::WorkletSpeaker::Report& r = speaker->report();
  switch (field) {
    case 0:
      return static_cast<double>(r.records);
    case 1:
      return static_cast<double>(r.silences);
    case 2:
      return static_cast<double>(r.dropped);
    case 3:
      return static_cast<double>(r.anchors);
    case 4:
      return static_cast<double>(r.peak);
    case 5:
      return static_cast<double>(r.late);
    case 6:
      return r.leastLeadClocks == INT64_MAX ? -1 : static_cast<double>(r.leastLeadClocks);
    default:
      return 0;
  }
}

}  // extern "C"
