// What the sound of a back end needs of an audio device that renders in buffers on a
// thread of its own, such as the desktop's SDL device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/sound_clock.h"

namespace keytoy {

// One open device. Its stream is the program's sound timeline, rendered a lead and a
// buffer behind the program (sound_clock.h). Every call is made on the program's thread
// and returns at once.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // The number the system reports the device by when it goes away.
  virtual uint32_t id() const = 0;
  // The length of one buffer: the step in which the rendering moves on.
  virtual uint64_t bufferClocks() const = 0;

  virtual void queue(const TimedSoundRecord& record) = 0;
  // Stops the speaker at the clock and drops every record not finished then.
  virtual void silence(uint64_t atClocks) = 0;
  // Hands over what the device had no room for yet.
  virtual void flush() = 0;
  // How far the device has rendered, in clocks of the program's timeline, and when.
  virtual DeviceProgress progress() const = 0;
  // For a device that moves again after standing still while the program went on: it
  // drops what it held, and its stream from here is the program's timeline a lead and a
  // buffer before the given clock.
  virtual void restartAt(uint64_t programClocks) = 0;
};

// Where devices come from and go to.
class AudioDevices {
 public:
  virtual ~AudioDevices() = default;

  // Opens the system's sound device and starts it, its stream the program's timeline
  // from the given clock on, at the given level; null, with the reason, when there is
  // none.
  virtual std::unique_ptr<AudioDevice> open(int volumePercent, uint64_t fromClocks,
                                            std::string& error) = 0;
  // Closes a device. False when it did not let go within a short limit (its thread is
  // stuck in the system's driver): it is then left to the end of the process, and
  // nothing it may still do touches freed memory.
  virtual bool close(std::unique_ptr<AudioDevice> device) = 0;
};

}  // namespace keytoy
