// The headless sound.wav: the speaker's timeline rendered and written as virtual time
// passes, so that no part of the timeline needs to be kept for the end of the run.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/audio/speaker_renderer.h"
#include "platform/audio/wav_writer.h"
#include "platform/host.h"

namespace keytoy {

class SoundRecording {
 public:
  SoundRecording(uint32_t sampleRateHz, int volumePercent);

  // Takes over a new, empty file and writes its header; false when even that fails.
  bool open(int fd);
  void queued(const TimedSoundRecord& record) { waiting_.push_back(record); }
  void silenced(uint64_t atClocks);
  // Virtual time has reached the clock: writes the sound that nothing still to come can
  // change. False once a write failed or the file is full.
  bool reached(uint64_t nowClocks);
  // The run ended at the clock: writes the rest of the sound and closes the file. True
  // when the file holds the whole run.
  bool finish(uint64_t endClocks);
  const WavWriter& file() const { return writer_; }
  // The records queued that the renderer has not been given yet.
  size_t keptRecords() const { return waiting_.size(); }

 private:
  bool renderTo(uint64_t sampleCount);

  SpeakerRenderer renderer_;
  WavWriter writer_;
  // The renderer holds only the few tones the tone player can have unfinished, so each
  // record reaches it just before its time, as it would reach the audio callback.
  std::deque<TimedSoundRecord> waiting_;
  std::vector<int16_t> piece_;
  bool failed_ = false;
};

}  // namespace keytoy
