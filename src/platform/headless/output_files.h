// The files a headless run writes into its --out folder, made so that nothing is ever
// written through a link planted there and a file that fails is never left half made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytoy {

// The --out folder. Every file is made afresh by name inside the folder itself: a
// regular file of that name, left by an earlier run, is replaced (a hard link to it
// elsewhere keeps its own content), and a symbolic link, a folder or anything else that
// stands under the name is refused.
class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Makes the folder when it does not exist yet, and opens it. False with a one-line
  // reason when that fails.
  bool open(const std::string& path, std::string& error);
  // A new, empty file open for writing, or -1 with a one-line reason.
  int create(const std::string& name, std::string& error);
  // Makes a whole file of the bytes; when that fails the file is taken away again, and
  // the reason is one line.
  bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
  // Takes away a file of the run that is not worth keeping.
  void remove(const std::string& name);
  // The file's path as a message shows it: the folder is the user's, and any byte of it
  // that is not printable ASCII is written as an escape.
  std::string pathOf(const std::string& name) const;
  // "cannot write PATH: REASON"
  std::string cannotWrite(const std::string& name, int error) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// A file of whole lines. Lines gather in a buffer and reach the file a piece at a time;
// should the file take only part of a piece, it is cut back after its last whole line,
// so that it never ends in the middle of one.
class LineFile {
 public:
  explicit LineFile(int fd);
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Appends the line and its newline; false once the file has failed.
  bool add(const std::string& line);
  // Writes what is buffered and closes the file. True when every line reached it.
  bool close();
  // The cause of the failure, an errno value, or 0.
  int error() const { return error_; }
  size_t bufferedBytes() const { return buffer_.size(); }

 private:
  bool flush();

  int fd_;
  std::string buffer_;
  uint64_t wholeBytes_ = 0;  // the file's length: whole lines only
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace keytoy
