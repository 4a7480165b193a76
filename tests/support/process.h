// Runs the built keytoy binary as a user would, for end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace keytoy {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed by a signal or the time limit
  bool timedOut = false;
  std::string out;
  std::string err;
};

// What happens to the pipe to standard input once the given input is written.
enum class InputPipe { Closed, KeptOpen };

// Standard input is /dev/null unless input is given, which is then piped in; a pipe kept
// open sends nothing more and ends only when the program has ended. The environment
// entries are added to the test's own; an entry without '=' removes the variable of
// that name.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::optional<std::string>& input = std::nullopt,
                         int timeLimitSeconds = 60,
                         const std::vector<std::string>& extraEnvironment = {},
                         InputPipe inputPipe = InputPipe::Closed);

// A fresh empty folder under the system's temporary folder, removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

}  // namespace keytoy
