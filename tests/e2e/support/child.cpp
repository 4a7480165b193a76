#include "e2e/support/child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace keytoy {

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment, const std::string& stderrPath,
             const std::vector<int>& closed, const std::vector<int>& broken,
             const std::string& stdinPath) {
  pid_ = fork();
  if (pid_ != 0) return;
  int null = open("/dev/null", O_RDWR);
  dup2(stdinPath.empty() ? null : open(stdinPath.c_str(), O_RDONLY), STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  int err =
      stderrPath.empty() ? null : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(err, STDERR_FILENO);
  for (int fd : closed) close(fd);
  for (int fd : broken) {
    int ends[2];
    if (pipe(ends) != 0) _exit(127);
    close(ends[0]);
    dup2(ends[1], fd);
    close(ends[1]);
  }
  for (const std::string& assignment : environment) {
    if (assignment.find('=') == std::string::npos) {
      unsetenv(assignment.c_str());
    } else {
      putenv(strdup(assignment.c_str()));
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(program.c_str(), argv.data());
  _exit(127);
}

Child::~Child() {
  stop();
}

bool Child::waitForExit(int timeLimitMs, int& status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  while (!reaped_) {
    int raw = 0;
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleepMs(20);
  }
  status = status_;
  return true;
}

bool Child::running() {
  int ignored = 0;
  return started() && !waitForExit(0, ignored);
}

void Child::sendSignal(int signal) {
  if (started() && !reaped_) kill(pid_, signal);
}

void Child::stop() {
  if (!started() || reaped_) return;
  kill(pid_, SIGTERM);
  int ignored = 0;
  if (!waitForExit(2000, ignored)) {
    kill(pid_, SIGKILL);
    waitForExit(2000, ignored);
  }
}

std::string missingProgram(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    if (shell("command -v " + program + " >/dev/null") != 0) return program;
  }
  return "";
}

int shell(const std::string& command) {
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace keytoy
