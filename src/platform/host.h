// The seam between the toy and the machine it runs on. The loop, the services and the
// scenes reach the outside world only through this interface; the desktop back end
// (SDL2), the headless back end (virtual time) and the browser's back end implement it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scan_codes.h"

namespace keytoy {

// Time is counted in timer clocks, the 1193182 Hz input of the PC's interval timer, so
// that every duration of the toy (player periods, clock steps) is an exact integer count.
constexpr uint64_t kTimerHz = 1193182;
// The tone player acts once per period of 2048 timer clocks (about 1.716 ms).
constexpr uint64_t kPlayerPeriodClocks = 2048;
constexpr uint64_t kNoDeadline = UINT64_MAX;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

enum class EndReason : uint8_t {
  Quit,      // the quit key, or endProgram called by the program
  Break,     // the break end after Ctrl+Break
  InputEnd,  // redirected standard input ran out
  Error,     // a run-time error
  Until,     // the headless run reached its time limit
  Close,     // the desktop asked the window to close
  Signal,    // the process was asked to terminate
  Output,    // what the host records could not be written whole
};
const char* endReasonName(EndReason reason);

// One key going down or up, as the PC keyboard reports it in scan code set 1.
struct KeyEvent {
  KeyEvent() = default;
  KeyEvent(uint8_t scan, bool isExtended, bool isDown)
      : scanCode(scan), extended(isExtended), down(isDown) {}

  uint8_t scanCode = 0;   // make code without its prefix byte, 0x01..0x7F
  bool extended = false;  // the key was preceded by an 0xE0 or 0xE1 prefix byte
  bool down = true;
  // The NumLock and CapsLock states (kLockFlags) the keyboard's own lights showed just
  // before this key, where the host can see them. The toy then follows the lights, so
  // that what an adult sees decides whether the quit key quits.
  std::optional<uint8_t> lockFlags;
};

// What the host has to say to the program: a key, or a request from outside to end the
// run (a window close, a signal, a time limit). A host that has been asked to end says
// so at every later call too.
struct HostInput {
  enum class Kind : uint8_t { Key, EndRequest } kind = Kind::Key;
  KeyEvent key;
  EndReason endReason{};
};

// Whether a person sits at standard input and output. Redirected standard input (a file
// or a pipe) stands in for the keyboard.
struct Console {
  bool input = true;
  bool output = true;
};

// What the screen shows: a ColorIndex (0..3) per pixel and, for each ColorIndex, the
// standard colour number (0..15) it shows. The border shows colors[0].
struct Picture {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  std::array<uint8_t, 4> colors{};
};

// The 16 standard colours as 0xRRGGBB.
extern const std::array<uint32_t, 16> kStandardColorsRgb;

enum class SoundKind : uint8_t { Tone, Gap };

// One record of the tone player's timeline. Once queued its start period is fixed: it
// begins when the record before it ends, or at the next period boundary after an idle
// player is handed it.
struct TimedSoundRecord {
  uint64_t startPeriod = 0;  // periods counted from time 0 of the run
  SoundKind kind = SoundKind::Tone;
  uint16_t lengthPeriods = 0;
  uint16_t divisor = 0;  // the speaker sounds 1193182 / divisor Hz
};

// The speaker's level as the command line gives it; full is the level the toy has
// always had, a quarter of the audio stream's full scale.
constexpr int kFullVolumePercent = 100;

// What the standard input delivers when it is not the console.
enum class InputByte : int { None = -1, End = -2 };

class Host {
 public:
  virtual ~Host() = default;

  // Picture out. Called whenever the picture or its colours changed. The picture stays
  // as it is while the host waits, until the program runs on: a host that needs it
  // later than its next wait copies it.
  virtual void showPicture(const Picture& picture) = 0;

  // Speaker out. A record joins the timeline; a silence at a given clock stops the
  // speaker there and drops every record that had not finished by then.
  virtual void soundQueued(const TimedSoundRecord& record) = 0;
  virtual void soundSilenced(uint64_t atClocks) = 0;
  // The tone player's "now", in timer clocks on the sound timeline. A back end whose
  // speaker is an audio stream reports the stream's position here.
  virtual uint64_t soundNowClocks() { return nowClocks(); }
  // Lets time pass until the sound timeline reaches the deadline or an event arrives.
  virtual void waitForSound(uint64_t deadlineSoundClocks) { waitUntil(deadlineSoundClocks); }

  // Keys and end requests in, oldest first; false when nothing is waiting.
  virtual bool nextInput(HostInput& input) = 0;
  // The lock states (kLockFlags) at start. Asked once, when the run starts.
  virtual uint8_t initialLockFlags() { return 0; }
  // Asked once, when the run starts.
  virtual Console console() { return Console{}; }
  // Standard input that is not the console: a byte, None when nothing has arrived yet,
  // End at its end. Only called when console().input is false.
  virtual InputByte readInputByte() { return InputByte::End; }

  // Time.
  virtual uint64_t nowClocks() = 0;              // monotonic, from 0 at the start of the run
  virtual uint32_t timeOfDayCentiseconds() = 0;  // local time of day, 0..8639999
  // The monotonic time at which timeOfDayCentiseconds() will have stepped on the given
  // number of times from now (1: its next change).
  virtual uint64_t clockStepClocks(uint32_t steps) = 0;
  // Lets time pass until the deadline, or less when an event (a key, an end request,
  // a byte of input) arrives. Never spins.
  virtual void waitUntil(uint64_t deadlineClocks) = 0;

  // Trace of what the program read, for recordings; most hosts ignore it.
  virtual void keyRead(const std::string& /*key*/) {}

  // A message for the user that is not part of the picture (stderr on the desktop).
  virtual void message(const std::string& text);
  // Called once when the run is over: the host writes what it records, restores the
  // display and lets go of the devices. Returns the status the process exits with: the
  // program's own, or 1 when what the host records could not be written whole.
  virtual int shutDown(int status, EndReason /*reason*/) { return status; }
};

}  // namespace keytoy
