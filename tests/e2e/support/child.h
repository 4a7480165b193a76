// A program started in the background for end-to-end tests (Xvfb, the toy itself),
// killed at destruction if it is still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace keytoy {

class Child {
 public:
  // The environment entries are added to the test's own; an entry without '=' removes
  // the variable of that name. The descriptors in closed (0, 1 or 2) start closed in the
  // program, as a launcher that closed them would leave them; those in broken start as
  // a pipe whose reader is gone, as a terminal that went away or `| head -c 0` leave them.
  // Standard input is /dev/null, or the file at stdinPath.
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& environment = {}, const std::string& stderrPath = "",
        const std::vector<int>& closed = {}, const std::vector<int>& broken = {},
        const std::string& stdinPath = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // True once the program has exited within the time limit; status is its exit status,
  // or -1 when a signal ended it.
  bool waitForExit(int timeLimitMs, int& status);
  bool running();
  pid_t pid() const { return pid_; }
  // Sends the signal to the program if it is still running.
  void sendSignal(int signal);
  void stop();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs a command line through the shell and returns its exit status.
int shell(const std::string& command);
// The first of the programs that this machine lacks; empty when all are there.
std::string missingProgram(const std::vector<std::string>& programs);
void sleepMs(int ms);

// Polls the check until it holds or the time limit passes.
template <typename Check>
bool eventually(Check check, int timeLimitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(50);
  }
}

}  // namespace keytoy
