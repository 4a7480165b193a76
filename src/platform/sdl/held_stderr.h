// What is written to stderr, held back for a while to be let through or taken. The X
// library says why a server refused a connection only there, in a line of its own,
// while the toy explains a display it cannot open in one line of its own. SDL-free.
#pragma once

#include <string>

namespace keytoy {

class HeldStderr {
 public:
  // Points descriptor 2 at a file in memory; where none can be made, nothing is held.
  HeldStderr();
  // Lets through what is still held.
  ~HeldStderr();
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

  // Gives stderr back and returns what was written to it meanwhile.
  std::string take();
  // Gives stderr back and writes to it what was held.
  void letThrough();

 private:
  int saved_ = -1;  // stderr itself, while it is held
  int held_ = -1;   // what descriptor 2 writes into meanwhile
};

}  // namespace keytoy
