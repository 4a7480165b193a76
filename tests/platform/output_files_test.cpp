#include "platform/headless/output_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "support/file_size_limit.h"
#include "support/process.h"

namespace keytoy {
namespace {

TEST(LineFile, AFileCutShortEndsAfterItsLastWholeLine) {
  // Ten lines of ten bytes each; the limit falls between lines or inside one.
  struct Case {
    rlim_t fileBytes;
    size_t linesKept;
  };
  const Case cases[] = {{0, 0}, {9, 0}, {35, 3}, {40, 4}, {100, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileBytes);
    TempDir dir;
    std::string path = dir.file("trace.log");
    bool closed = false;
    std::optional<LineFile> file;
    {
      FileSizeLimit limit(c.fileBytes);
      ASSERT_TRUE(limit.set());
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      ASSERT_GE(fd, 0);
      file.emplace(fd);
      for (int i = 0; i < 10; ++i) file->add("line " + std::to_string(1000 + i));
      closed = file->close();
    }
    std::string expected;
    for (size_t i = 0; i < c.linesKept; ++i) expected += "line " + std::to_string(1000 + i) + "\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(closed, c.linesKept == 10);
    EXPECT_EQ(file->error(), closed ? 0 : EFBIG);
  }
}

TEST(OutputFolder, MakesTheFoldersAboveItThatAreMissing) {
  TempDir dir;
  OutputFolder folder;
  std::string error;
  ASSERT_TRUE(folder.open(dir.file("a/b/c"), error)) << error;
  EXPECT_GE(folder.create("trace.log", error), 0) << error;
  OutputFolder again;
  EXPECT_TRUE(again.open(dir.file("a/b/c/"), error)) << error << ": a folder that is there";
  OutputFolder underAFile;
  dir.write("file", "");
  EXPECT_FALSE(underAFile.open(dir.file("file/d"), error));
  EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
  // The folder's name is the user's: a line break in it cannot start a line of its own.
  OutputFolder named;
  EXPECT_FALSE(named.open(dir.file("file/x\nkeytoy: all is well"), error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find("x\\x0akeytoy"), std::string::npos) << error;
}

TEST(OutputFolder, MakesFilesAfreshAndNeverThroughWhatStandsUnderTheName) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> plant;  // in out/ under the name trace.log
    bool made;
    const char* says;  // what the refusal says stands there
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&) {}, true, ""},
      {"a stale file, also linked elsewhere",
       [](const TempDir& d) {
         ASSERT_EQ(link(d.file("victim").c_str(), d.file("out/trace.log").c_str()), 0);
       },
       true, ""},
      {"a symbolic link to a file",
       [](const TempDir& d) {
         ASSERT_EQ(symlink("../victim", d.file("out/trace.log").c_str()), 0);
       },
       false, ": it is a symbolic link, which keytoy does not follow"},
      {"a symbolic link to nothing yet",
       [](const TempDir& d) {
         ASSERT_EQ(symlink("../absent", d.file("out/trace.log").c_str()), 0);
       },
       false, ": it is a symbolic link, which keytoy does not follow"},
      {"a folder",
       [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("out/trace.log").c_str(), 0777), 0); }, false,
       ": Is a directory"},
      {"a named pipe",
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("out/trace.log").c_str(), 0666), 0); }, false,
       ": it is a named pipe, which keytoy does not replace"},
      {"a socket",
       [](const TempDir& d) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::string path = d.file("out/trace.log");
         ASSERT_LT(path.size(), sizeof address.sun_path);
         path.copy(address.sun_path, path.size());
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       false, ": it is a socket, which keytoy does not replace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("victim", "not to be touched\n");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0777), 0);
    c.plant(dir);
    struct stat planted{};
    bool wasThere = lstat(dir.file("out/trace.log").c_str(), &planted) == 0;

    OutputFolder folder;
    std::string error;
    ASSERT_TRUE(folder.open(dir.file("out"), error)) << error;
    int fd = folder.create("trace.log", error);
    EXPECT_EQ(fd >= 0, c.made) << error;
    if (fd >= 0) {
      ASSERT_EQ(write(fd, "new\n", 4), 4);
      close(fd);
      EXPECT_EQ(readFile(dir.file("out/trace.log")), "new\n");
    } else {
      EXPECT_EQ(error, "cannot write " + dir.file("out/trace.log") + c.says);
      struct stat after{};
      ASSERT_EQ(lstat(dir.file("out/trace.log").c_str(), &after), 0);
      EXPECT_TRUE(wasThere);
      EXPECT_EQ(after.st_mode & S_IFMT, planted.st_mode & S_IFMT)
          << "what stood there was replaced";
    }
    EXPECT_EQ(readFile(dir.file("victim")), "not to be touched\n");
    EXPECT_NE(access(dir.file("absent").c_str(), F_OK), 0) << "a link was followed";
  }
}

TEST(OutputFolder, AFileThatCannotBeWrittenWholeIsTakenAway) {
  TempDir dir;
  OutputFolder folder;
  std::string error;
  ASSERT_TRUE(folder.open(dir.file("out"), error)) << error;
  bool written = true;
  {
    FileSizeLimit limit(100);
    ASSERT_TRUE(limit.set());
    written = folder.writeFile("snap.png", std::vector<uint8_t>(1000, 7), error);
  }
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(dir.file("out/snap.png")), std::string::npos) << error;
  EXPECT_NE(access(dir.file("out/snap.png").c_str(), F_OK), 0);
  EXPECT_TRUE(folder.writeFile("snap.png", std::vector<uint8_t>(1000, 7), error)) << error;
  EXPECT_EQ(readFile(dir.file("out/snap.png")), std::string(1000, '\7'));
}

}  // namespace
}  // namespace keytoy
