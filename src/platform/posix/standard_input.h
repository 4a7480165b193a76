// Standard input. Started from a terminal, or from a desktop launcher (which gives
// /dev/null), it is the console and the keys come from the keyboard. When it is a file,
// a pipe or a socket the program reads its bytes as key presses instead; they are read
// without ever blocking, since the program must go on drawing and sounding meanwhile.
#pragma once

#include <array>
#include <cstddef>

#include "platform/host.h"

namespace keytoy {

// The one rule for every back end: a descriptor is the console unless it is redirected
// to a file, a pipe or a socket. A closed descriptor is the console too: there is
// nothing to read keys from.
bool isConsole(int fd);

class StandardInput {
 public:
  explicit StandardInput(int fd = 0);

  bool isConsole() const { return console_; }
  // The next byte, None when none has arrived yet, End once the input has ended.
  InputByte readByte();
  // True when a byte or the end is waiting and no wait has been told so since the last
  // read: a wait ends once for it, rather than at once every time until the program
  // reads. With a time, waits up to that many milliseconds of real time for one to
  // arrive.
  bool takeNews(int waitMilliseconds = 0);
  // True when nothing has arrived that a wait has not been told of: only then must a
  // wait wake for the descriptor. False for the console.
  bool awaitingBytes() const { return !console_ && !told_ && !ended_ && next_ >= size_; }

 private:
  // Reads what has arrived, waiting up to the given real time for something; false when
  // neither a byte nor the end is waiting.
  bool fill(int waitMilliseconds = 0);

  int fd_;
  bool console_ = true;
  bool ended_ = false;
  bool told_ = false;
  std::array<unsigned char, 256> buffer_{};
  size_t next_ = 0;
  size_t size_ = 0;
};

}  // namespace keytoy
