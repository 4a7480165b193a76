#include "platform/headless/headless_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>

#include "platform/headless/output_files.h"
#include "platform/headless/png_writer.h"
#include "platform/headless/sound_recording.h"
#include "platform/posix/standard_input.h"
#include "platform/quoted_text.h"
#include "platform/sound_trace.h"
#include "platform/time_of_day.h"
#include "platform/trace_lines.h"

namespace keytoy {

namespace {

// Without --until, a run goes on this long after the script's last event.
constexpr uint64_t kDefaultRunOnClocks = 60 * kTimerHz;
constexpr uint32_t kWavSampleRateHz = 48000;
// When the program waits for a key and redirected standard input has nothing, a
// producer that is still starting gets this much real time to send its next byte;
// after that virtual time runs on as if nobody typed.
constexpr int kQuietInputGraceMilliseconds = 1000;

const char* const kTraceName = "trace.log";
const char* const kSoundName = "sound.wav";

// Without a key script, the keys come from standard input.
enum class StandardInputUse : uint8_t { Ignore, ReadAsKeys };

class VirtualTimeHost final : public HeadlessHost {
 public:
  VirtualTimeHost(const HeadlessOptions& options, std::vector<ScriptEvent> script,
                  StandardInputUse standardInput)
      : script_(std::move(script)) {
    clockStartCentiseconds_ = options.clockCentiseconds.value_or(localTimeOfDayCentiseconds());
    volumePercent_ = options.volumePercent;
    uint64_t lastEvent = script_.empty() ? 0 : script_.back().atClocks;
    untilClocks_ = options.untilClocks.value_or(lastEvent + kDefaultRunOnClocks);
    if (options.outDir) outDir_ = *options.outDir;
    if (standardInput == StandardInputUse::ReadAsKeys) input_.emplace(STDIN_FILENO);
  }

  // Makes trace.log and sound.wav, so that a folder the run cannot write to stops it
  // before it starts.
  bool openOutput(std::string& error) {
    if (outDir_.empty()) return true;
    if (!folder_.open(outDir_, error)) return false;
    int traceFd = folder_.create(kTraceName, error);
    if (traceFd < 0) return false;
    trace_.emplace(traceFd);
    int soundFd = folder_.create(kSoundName, error);
    if (soundFd >= 0) {
      recording_.emplace(kWavSampleRateHz, volumePercent_);
      if (recording_->open(soundFd)) {
        sound_.emplace();
        return true;
      }
      error = folder_.cannotWrite(kSoundName, recording_->file().error());
      recording_->finish(0);
      folder_.remove(kSoundName);
    }
    trace_->close();
    folder_.remove(kTraceName);
    return false;
  }

  // Snaps are taken only while the program waits, when the picture last shown is still
  // the program's own, so it is kept by reference rather than copied at every change.
  void showPicture(const Picture& picture) override { picture_ = &picture; }

  // Without --out nothing of the sound is kept: no output needs it. A snap shows the
  // picture as the program waits, never as it stood at a tone.
  void soundQueued(const TimedSoundRecord& record, const Picture& /*drawnBefore*/) override {
    if (!sound_) return;
    sound_->queued(record);
    recording_->queued(record);
    writeSoundTrace();
  }
  void soundSilenced(uint64_t atClocks) override {
    if (!sound_) return;
    sound_->silenced(atClocks);
    recording_->silenced(atClocks);
    writeSoundTrace();
  }

  bool nextInput(HostInput& input) override {
    if (failed_) {
      input = HostInput{HostInput::Kind::EndRequest, KeyEvent{}, EndReason::Output};
      return true;
    }
    if (!delivered_.empty()) {
      input = HostInput{HostInput::Kind::Key, delivered_.front(), EndReason::Quit};
      delivered_.pop_front();
      return true;
    }
    if (now_ >= untilClocks_) {
      input = HostInput{HostInput::Kind::EndRequest, KeyEvent{}, EndReason::Until};
      return true;
    }
    return false;
  }
  Console console() override { return Console{!redirectedInput(), true}; }
  InputByte readInputByte() override {
    // A byte counts as typed at the virtual instant the program reads it: what has
    // arrived by then is there, and reading never waits.
    return input_ ? input_->readByte() : InputByte::End;
  }
  uint64_t nowClocks() override { return now_; }
  uint32_t timeOfDayCentiseconds() override {
    return centisecondsAfter(clockStartCentiseconds_, now_);
  }
  uint64_t clockStepClocks(uint32_t steps) override { return centisecondStepClocks(now_, steps); }

  void waitUntil(uint64_t deadlineClocks) override {
    for (;;) {
      if (failed_) return;
      if (now_ >= untilClocks_) {
        snapAtTheEnd();
        return;
      }
      // The program is waiting, so everything it does at this instant is done: take the
      // snaps that are due, and hand over the keys that are due, one instant at a time.
      bool deliveredKeys = false;
      while (next_ < script_.size() && script_[next_].atClocks <= now_) {
        const ScriptEvent& event = script_[next_];
        if (event.kind == ScriptEvent::Kind::Snap) {
          if (deliveredKeys) break;
          snap(event.snapName);
          if (failed_) return;
        } else {
          delivered_.push_back(event.key);
          deliveredKeys = true;
        }
        ++next_;
      }
      if (deliveredKeys) return;
      if (now_ >= deadlineClocks) return;
      // Only a wait without a deadline waits for the program's input to say something;
      // a byte that arrives during a timed wait is read when the program next reads.
      if (deadlineClocks == kNoDeadline && redirectedInput() &&
          input_->takeNews(kQuietInputGraceMilliseconds))
        return;
      uint64_t target = std::min(deadlineClocks, untilClocks_);
      if (next_ < script_.size()) target = std::min(target, script_[next_].atClocks);
      advanceTo(target);
      if (now_ >= untilClocks_) snapAtTheEnd();
      if (now_ >= deadlineClocks) return;
    }
  }

  HeadlessKept kept() const override {
    size_t sound =
        (sound_ ? sound_->keptEvents() : 0) + (recording_ ? recording_->keptRecords() : 0);
    return HeadlessKept{sound, trace_ ? trace_->bufferedBytes() : 0, delivered_.size()};
  }

  void keyRead(const std::string& key) override { writeTraceLine(periodNow(), readTraceText(key)); }

  // The end line names the status the run exits with, so the sound is finished first:
  // a sound.wav that cannot be written whole makes it a failure.
  int shutDown(int status, EndReason reason) override {
    if (outDir_.empty()) return status;
    writeSoundTrace();
    if (recording_) finishRecording();
    int exitStatus = failed_ && status == 0 ? 1 : status;
    writeTraceLine(periodNow(), endTraceText(exitStatus, reason));
    if (trace_ && !traceFailed_ && !trace_->close()) traceFailed(trace_->error());
    return failed_ && exitStatus == 0 ? 1 : exitStatus;
  }

 private:
  uint64_t periodNow() const { return now_ / kPlayerPeriodClocks; }
  bool redirectedInput() const { return input_ && !input_->isConsole(); }

  void advanceTo(uint64_t clocks) {
    if (clocks <= now_) return;
    now_ = clocks;
    writeSoundTrace();
    if (recording_ && !recordingFailed_ && !recording_->reached(now_)) soundFailed();
  }

  // The run ends at the instant --until names, and that instant belongs to it: the snaps
  // due then are written, of the picture the program shows as it ends. The keys due then
  // come too late to be read.
  void snapAtTheEnd() {
    for (; next_ < script_.size() && script_[next_].atClocks <= now_ && !failed_; ++next_) {
      if (script_[next_].kind == ScriptEvent::Kind::Snap) snap(script_[next_].snapName);
    }
  }

  void snap(const std::string& name) {
    if (outDir_.empty()) return;
    std::vector<uint8_t> png;
    std::string error;
    if (!encodePicturePng(*picture_, png, error) || !folder_.writeFile(name + ".png", png, error))
      outputFailed(error);
  }

  void writeSoundTrace() {
    if (!sound_) return;
    for (const SoundTraceLine& line : sound_->takeLinesUpTo(periodNow()))
      writeTraceLine(line.period, line.text);
  }

  void writeTraceLine(uint64_t period, const std::string& text) {
    if (!trace_ || traceFailed_) return;
    if (!trace_->add(traceLine(period, text))) traceFailed(trace_->error());
  }

  // Finishes sound.wav at the end of the run; a file that is not a well-formed WAV
  // file of what it claims is taken away.
  void finishRecording() {
    bool whole = recording_->finish(now_);
    if (!whole && !recordingFailed_) soundFailed();
    if (!recording_->file().consistent()) folder_.remove(kSoundName);
    recording_.reset();
    sound_.reset();
  }

  void soundFailed() {
    recordingFailed_ = true;
    const WavWriter& file = recording_->file();
    outputFailed(file.full() ? folder_.pathOf(kSoundName) + " cannot hold more than the first " +
                                   std::to_string(kMaxWavSamples / kWavSampleRateHz / 3600) +
                                   " hours of a run"
                             : folder_.cannotWrite(kSoundName, file.error()));
  }

  void traceFailed(int error) {
    traceFailed_ = true;
    outputFailed(folder_.cannotWrite(kTraceName, error));
  }

  // An output that cannot be written whole ends the run, which then fails. Each output
  // says so once, in one line.
  void outputFailed(const std::string& line) {
    message(line);
    failed_ = true;
  }

  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::deque<KeyEvent> delivered_;
  std::optional<StandardInput> input_;  // without a script, the keys come from here
  uint64_t now_ = 0;
  uint64_t untilClocks_ = 0;
  uint32_t clockStartCentiseconds_ = 0;
  int volumePercent_ = kFullVolumePercent;
  Picture blank_;  // what a snap shows before the first picture
  const Picture* picture_ = &blank_;

  // The outputs, with --out only.
  std::string outDir_;
  OutputFolder folder_;
  std::optional<LineFile> trace_;
  std::optional<SoundTrace> sound_;
  std::optional<SoundRecording> recording_;
  bool traceFailed_ = false;
  bool recordingFailed_ = false;
  bool failed_ = false;  // an output could not be written whole
};

}  // namespace

std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options, std::string& error,
                                               int& status) {
  std::vector<ScriptEvent> script;
  status = 2;
  if (options.keysFile) {
    const std::string& path = *options.keysFile;
    auto cannotRead = [&](int cause) {
      error = "cannot read the key script " + quoted(path) + ": " + std::strerror(cause);
      return nullptr;
    };
    // A folder opens as a file would, and fails only at the first read.
    struct stat file{};
    if (stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode)) return cannotRead(EISDIR);
    errno = 0;
    std::ifstream in(path);
    if (!in) return cannotRead(errno != 0 ? errno : ENOENT);
    if (!parseKeyScript(in, *options.keysFile, script, error)) return nullptr;
  }
  auto host = std::make_unique<VirtualTimeHost>(
      options, std::move(script),
      options.keysFile ? StandardInputUse::Ignore : StandardInputUse::ReadAsKeys);
  status = 1;
  if (!host->openOutput(error)) return nullptr;
  status = 0;
  return host;
}

std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options,
                                               std::vector<ScriptEvent> script,
                                               std::string& error) {
  auto host =
      std::make_unique<VirtualTimeHost>(options, std::move(script), StandardInputUse::Ignore);
  if (!host->openOutput(error)) return nullptr;
  return host;
}

}  // namespace keytoy
