// A PulseAudio server of the test's own, as a desktop's sound server is: one null sink
// at the toy's rate whose monitor records what reached it, reached through a socket in
// a private folder. It can be stopped, frozen and started again, as a server that
// crashes or hangs would be.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child.h"
#include "support/process.h"

namespace keytoy {

class PulseServer {
 public:
  // What this machine lacks for a server; empty when all is there.
  static std::string missingTools();

  PulseServer();
  ~PulseServer();

  // Starts the server, again after kill(), and waits until it answers. False, with the
  // reason, when it did not.
  bool start(std::string& why);
  // The environment in which a program plays on this server.
  std::vector<std::string> clientEnvironment() const;
  // Records the sink's monitor into the file, raw 16-bit mono at 48 kHz, until the
  // returned recorder is stopped with stopRecording().
  std::unique_ptr<Child> record(const std::string& rawPath);
  static void stopRecording(std::unique_ptr<Child>& recorder);
  // As a crash: the server ends at once, and its clients lose their streams.
  void kill();
  // As headphones plugged in and pulled out again: another output comes, then goes;
  // the toy's sink stays. False when the server would not.
  bool addAndRemoveAnotherOutput();
  // As a hang: the server stands still until resumed.
  void freeze();
  void resume();

 private:
  TempDir dir_;
  std::unique_ptr<Child> server_;
};

}  // namespace keytoy
