#include "platform/headless/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_writes.h"
#include "platform/quoted_text.h"

namespace keytoy {

namespace {

// Lines reach the file in pieces of about this many bytes.
constexpr size_t kLinePieceBytes = 1 << 16;

// What a file that is neither a regular file, a folder nor a symbolic link is.
const char* whatStandsThere(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFolder::open(const std::string& path, std::string& error) {
  path_ = path;
  // The folder and every folder above it that is missing, as mkdir -p makes them.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + escaped(part) + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open the folder " + escaped(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int OutputFolder::create(const std::string& name, std::string& error) {
  struct stat status{};
  if (fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) {
      error =
          "cannot write " + pathOf(name) + ": it is a symbolic link, which keytoy does not follow";
      return -1;
    }
    if (S_ISDIR(status.st_mode)) {
      error = cannotWrite(name, EISDIR);
      return -1;
    }
    if (!S_ISREG(status.st_mode)) {
      error = "cannot write " + pathOf(name) + ": it is " + whatStandsThere(status.st_mode) +
              ", which keytoy does not replace";
      return -1;
    }
    if (unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      error = cannotWrite(name, errno);
      return -1;
    }
  }
  // Whatever appears under the name between the look and the open is refused too: the
  // open makes a new file or fails, and never follows a link.
  int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) error = cannotWrite(name, errno);
  return fd;
}

bool OutputFolder::writeFile(const std::string& name, const std::vector<uint8_t>& bytes,
                             std::string& error) {
  int fd = create(name, error);
  if (fd < 0) return false;
  int cause = 0;
  bool whole = writeWhole(fd, bytes.data(), bytes.size(), cause) == bytes.size();
  if (::close(fd) != 0 && whole) {
    whole = false;
    cause = errno;
  }
  if (whole) return true;
  remove(name);
  error = cannotWrite(name, cause);
  return false;
}

void OutputFolder::remove(const std::string& name) {
  unlinkat(fd_, name.c_str(), 0);
}

std::string OutputFolder::pathOf(const std::string& name) const {
  return escaped(path_ + "/" + name);
}

std::string OutputFolder::cannotWrite(const std::string& name, int error) const {
  return "cannot write " + pathOf(name) + ": " + std::strerror(error);
}

LineFile::LineFile(int fd) : fd_(fd) {
  buffer_.reserve(kLinePieceBytes + 256);
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineFile::add(const std::string& line) {
  if (failed_) return false;
  buffer_ += line;
  buffer_ += '\n';
  return buffer_.size() < kLinePieceBytes || flush();
}

bool LineFile::flush() {
  if (failed_ || buffer_.empty()) return !failed_;
  int cause = 0;
  size_t written = writeWhole(fd_, buffer_.data(), buffer_.size(), cause);
  if (written == buffer_.size()) {
    wholeBytes_ += written;
    buffer_.clear();
    return true;
  }
  failed_ = true;
  error_ = cause;
  size_t keep = 0;  // the whole lines among what reached the file
  if (written > 0) {
    size_t lastNewline = buffer_.rfind('\n', written - 1);
    if (lastNewline != std::string::npos) keep = lastNewline + 1;
  }
  wholeBytes_ += keep;
  if (keep != written) {
    // Should the cut fail too, there is nothing left to do about it.
    int cut = ftruncate(fd_, static_cast<off_t>(wholeBytes_));
    static_cast<void>(cut);
  }
  buffer_.clear();
  return false;
}

bool LineFile::close() {
  if (fd_ < 0) return false;
  flush();
  if (::close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  fd_ = -1;
  return !failed_;
}

}  // namespace keytoy
