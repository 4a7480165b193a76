#include "platform/headless/headless_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>

#include "platform/headless/png_writer.h"
#include "platform/headless/sound_recording.h"
#include "platform/headless/sound_trace.h"
#include "platform/standard_input.h"
#include "platform/time_of_day.h"

namespace keytoy {

namespace {

// Without --until, a run goes on this long after the script's last event.
constexpr uint64_t kDefaultRunOnClocks = 60 * kTimerHz;
constexpr uint32_t kWavSampleRateHz = 48000;
// When the program waits for a key and redirected standard input has nothing, a
// producer that is still starting gets this much real time to send its next byte;
// after that virtual time runs on as if nobody typed.
constexpr int kQuietInputGraceMilliseconds = 1000;

class VirtualTimeHost final : public HeadlessHost {
 public:
  VirtualTimeHost(const HeadlessOptions& options, std::vector<ScriptEvent> script, bool useStdin)
      : script_(std::move(script)) {
    clockStartCentiseconds_ = options.clockCentiseconds.value_or(localTimeOfDayCentiseconds());
    uint64_t lastEvent = script_.empty() ? 0 : script_.back().atClocks;
    untilClocks_ = options.untilClocks.value_or(lastEvent + kDefaultRunOnClocks);
    if (options.outDir) outDir_ = *options.outDir;
    if (useStdin) input_.emplace(STDIN_FILENO);
  }

  bool openOutput(std::string& error) {
    if (outDir_.empty()) return true;
    if (mkdir(outDir_.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + outDir_ + ": " + std::strerror(errno);
      return false;
    }
    trace_.open(outDir_ + "/trace.log", std::ios::trunc);
    if (!trace_) {
      error = "cannot write " + outDir_ + "/trace.log";
      return false;
    }
    sound_.emplace();
    recording_.emplace(kWavSampleRateHz);
    std::string wav = outDir_ + "/sound.wav";
    int fd = ::open(wav.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !recording_->open(fd)) {
      error = "cannot write " + wav;
      return false;
    }
    return true;
  }

  // Snaps are taken only while the program waits, when the picture last shown is still
  // the program's own, so it is kept by reference rather than copied at every change.
  void showPicture(const Picture& picture) override { picture_ = &picture; }

  // Without --out nothing of the sound is kept: no output needs it.
  void soundQueued(const TimedSoundRecord& record) override {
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
      if (now_ >= untilClocks_) return;
      // The program is waiting, so everything it does at this instant is done: take the
      // snaps that are due, and hand over the keys that are due, one instant at a time.
      bool deliveredKeys = false;
      while (next_ < script_.size() && script_[next_].atClocks <= now_) {
        const ScriptEvent& event = script_[next_];
        if (event.kind == ScriptEvent::Kind::Snap) {
          if (deliveredKeys) break;
          snap(event.snapName);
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
      if (now_ >= deadlineClocks) return;
    }
  }

  HeadlessKept kept() const override {
    size_t sound =
        (sound_ ? sound_->keptEvents() : 0) + (recording_ ? recording_->keptRecords() : 0);
    return HeadlessKept{sound, 0, delivered_.size()};
  }

  void keyRead(const std::string& key) override {
    std::string line = "read";
    for (char c : key) {
      line += ' ';
      line += std::to_string(static_cast<unsigned char>(c));
    }
    writeTraceLine(periodNow(), line);
  }

  void shutDown(int status, EndReason reason) override {
    writeSoundTrace();
    writeTraceLine(periodNow(), "end " + std::to_string(status) + " " + endReasonName(reason));
    if (outDir_.empty()) return;
    trace_.close();
    if (!recording_->finish(now_)) {
      std::string wav = outDir_ + "/sound.wav";
      message(recording_->file().full()
                  ? wav + " holds only the first " +
                        std::to_string(kMaxWavSamples / kWavSampleRateHz / 3600) +
                        " hours of the run"
                  : "cannot write " + wav);
    }
  }

 private:
  uint64_t periodNow() const { return now_ / kPlayerPeriodClocks; }
  bool redirectedInput() const { return input_ && !input_->isConsole(); }

  void advanceTo(uint64_t clocks) {
    if (clocks <= now_) return;
    now_ = clocks;
    writeSoundTrace();
    if (recording_) recording_->reached(now_);
  }

  void snap(const std::string& name) {
    if (outDir_.empty()) return;
    std::string error;
    if (!writePicturePng(outDir_ + "/" + name + ".png", *picture_, error)) message(error);
  }

  void writeSoundTrace() {
    if (!sound_) return;
    for (const SoundTraceLine& line : sound_->takeLinesUpTo(periodNow()))
      writeTraceLine(line.period, line.text);
  }

  void writeTraceLine(uint64_t period, const std::string& text) {
    if (trace_.is_open()) trace_ << period << ' ' << text << '\n';
  }

  std::vector<ScriptEvent> script_;
  size_t next_ = 0;
  std::deque<KeyEvent> delivered_;
  std::optional<StandardInput> input_;  // without a script, the keys come from here
  uint64_t now_ = 0;
  uint64_t untilClocks_ = 0;
  uint32_t clockStartCentiseconds_ = 0;
  std::string outDir_;
  std::ofstream trace_;
  Picture blank_;  // what a snap shows before the first picture
  const Picture* picture_ = &blank_;
  std::optional<SoundTrace> sound_;
  std::optional<SoundRecording> recording_;
};

}  // namespace

std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options, std::string& error) {
  std::vector<ScriptEvent> script;
  if (options.keysFile) {
    std::ifstream in(*options.keysFile);
    if (!in) {
      error = "cannot read the key script " + *options.keysFile;
      return nullptr;
    }
    if (!parseKeyScript(in, *options.keysFile, script, error)) return nullptr;
  }
  auto host = std::make_unique<VirtualTimeHost>(options, std::move(script), !options.keysFile);
  if (!host->openOutput(error)) return nullptr;
  return host;
}

std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options,
                                               std::vector<ScriptEvent> script,
                                               std::string& error) {
  auto host = std::make_unique<VirtualTimeHost>(options, std::move(script), false);
  if (!host->openOutput(error)) return nullptr;
  return host;
}

}  // namespace keytoy
