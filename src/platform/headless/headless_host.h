// The headless back end: the same program on virtual time, with no window and no audio
// device. Time passes only while the program waits; key events come from a script;
// pictures, a trace and the sound are written to a folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/host.h"

namespace keytoy {

struct HeadlessOptions {
  std::optional<uint32_t> clockCentiseconds;  // time of day at virtual time 0
  std::optional<std::string> keysFile;        // the keyboard script; else stdin is used
  std::optional<std::string> outDir;          // where trace.log, sound.wav, snaps go
  std::optional<uint64_t> untilClocks;        // end of the run in virtual time
  int volumePercent = kFullVolumePercent;     // sound.wav's level, 0..100
};

// What a headless host holds of the run's past and near future besides its fixed
// parts. None of it may grow with virtual time, however long a run goes.
struct HeadlessKept {
  size_t soundEvents = 0;  // sound records and lines still to be traced or rendered
  size_t traceBytes = 0;   // trace lines not yet handed to trace.log
  size_t keys = 0;         // keys due that the program has not taken yet
};

class HeadlessHost : public Host {
 public:
  virtual HeadlessKept kept() const = 0;
};

// Makes the host from options, reading and checking the script and making the files of
// --out. On failure it returns null, with error one line naming the file (and the line
// of a bad script) and status the exit status: 2 for a script that cannot be read or
// is bad, 1 for an --out folder where the files cannot be made.
std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options, std::string& error,
                                               int& status);

// The same from a script already parsed, or made up by the caller; standard input is
// not read.
std::unique_ptr<HeadlessHost> makeHeadlessHost(const HeadlessOptions& options,
                                               std::vector<ScriptEvent> script, std::string& error);

}  // namespace keytoy
