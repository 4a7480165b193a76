#include "platform/audio/speaker_renderer.h"

namespace keytoy {

// STUB: replaced by the renderer work.
SpeakerRenderer::SpeakerRenderer(uint32_t sampleRateHz) : sampleRateHz_(sampleRateHz) {}
void SpeakerRenderer::add(const TimedSoundRecord&) {}
void SpeakerRenderer::silence(uint64_t) {}
void SpeakerRenderer::render(int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = 0;
  renderedSamples_ += count;
}
void SpeakerRenderer::render(float* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = 0;
  renderedSamples_ += count;
}
uint64_t SpeakerRenderer::positionClocks() const {
  return renderedSamples_ * kTimerHz / sampleRateHz_;
}
void SpeakerRenderer::renderBlock(float*, size_t) {}

}  // namespace keytoy
