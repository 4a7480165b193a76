// What a headless run leaves in --out when a file cannot be written whole, or when
// something else already stands under a file's name.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

#include "e2e/support/headless_run.h"

namespace keytoy {
namespace {

// At this clock the first scene is the boxes, with tones from its start; the script
// snaps, presses and quits within three seconds.
const char* const kClock = "12:00:01.00";
const char* const kScript = "0.9 snap first\n1 press a\n2 snap second\n3 press ctrl+alt+q\n";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

uint32_t littleEndian32(const std::string& bytes, size_t at) {
  auto byte = [&](size_t i) { return uint32_t{static_cast<unsigned char>(bytes[at + i])}; };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

bool isFile(const std::string& path) {
  struct stat status{};
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whatever files the run left in the folder are whole: sound.wav claims exactly the
// samples it holds, trace.log has only whole lines, and every picture reads back.
void expectOnlyWholeFiles(const std::string& out) {
  if (isFile(out + "/sound.wav")) {
    std::string wav = readFile(out + "/sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(littleEndian32(wav, 4), wav.size() - 8) << "the RIFF size";
    EXPECT_EQ(littleEndian32(wav, 40), wav.size() - 44) << "the data size";
    EXPECT_EQ(wav.size() % 2, 0u);
  }
  std::string trace = isFile(out + "/trace.log") ? readFile(out + "/trace.log") : "";
  EXPECT_TRUE(trace.empty() || trace.back() == '\n') << "trace.log ends inside a line";
  for (const char* name : {"first", "second"}) {
    std::string png = out + "/" + name + ".png";
    RgbImage image;
    if (isFile(png)) {
      EXPECT_TRUE(readPng(png, image)) << png;
    }
  }
}

// Each line of stderr names one of the files, and says it cannot be written.
void expectOneLineForEachFailedFile(const std::string& err, const std::string& out,
                                    size_t mostLines) {
  std::vector<std::string> lines = linesOf(err);
  EXPECT_GE(lines.size(), 1u) << "no message";
  EXPECT_LE(lines.size(), mostLines) << err;
  for (const std::string& line : lines)
    EXPECT_EQ(line.rfind("keytoy: cannot write " + out + "/", 0), 0u) << line;
}

ProcessResult runInto(const TempDir& dir, const std::string& shellBefore = "") {
  dir.write("keys", kScript);
  std::vector<std::string> args = {"--headless",     "--clock", kClock,         "--keys",
                                   dir.file("keys"), "--out",   dir.file("out")};
  if (shellBefore.empty()) return runProcess(KEYTOY_BINARY, args);
  args.insert(args.begin(), {"-c", shellBefore + "; exec \"$0\" \"$@\"", KEYTOY_BINARY});
  return runProcess("/bin/sh", args);
}

TEST(HeadlessOutput, AFileThatOutgrowsItsLimitEndsTheRunWithStatusOne) {
  // Every file may grow to 64 KB; sound.wav reaches that before the first snap.
  TempDir dir;
  ProcessResult p = runInto(dir, "trap '' XFSZ; ulimit -f 128");
  EXPECT_EQ(p.status, 1) << p.err;
  EXPECT_EQ(p.err, "keytoy: cannot write " + dir.file("out/sound.wav") + ": File too large\n");
  expectOnlyWholeFiles(dir.file("out"));
  EXPECT_EQ(readFile(dir.file("out/sound.wav")).size(), 65536u);
  std::vector<std::string> trace = readLines(dir.file("out/trace.log"));
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.back().find(" end 1 output"), std::string::npos) << trace.back();
  EXPECT_NE(access(dir.file("out/first.png").c_str(), F_OK), 0) << "the run went on";
}

// A small file system of its own, where the test may mount one.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const char* size) : path_(path) {
    mkdir(path.c_str(), 0777);
    std::string options = std::string("size=") + size;
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // Takes up every byte that is left.
  void fill() const {
    std::string block(4096, 'x');
    FILE* file = std::fopen((path_ + "/filler").c_str(), "wb");
    if (file == nullptr) return;
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
           std::fflush(file) == 0) {
    }
    std::fclose(file);
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

TEST(HeadlessOutput, AFullDiskEndsTheRunWithStatusOneAndLeavesOnlyWholeFiles) {
  for (bool fullFromTheStart : {false, true}) {
    SCOPED_TRACE(fullFromTheStart ? "full from the start" : "fills during the run");
    TempDir dir;
    SmallDisk disk(dir.file("out"), "64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();
    if (fullFromTheStart) disk.fill();
    ProcessResult p = runInto(dir);
    EXPECT_EQ(p.status, 1) << p.err;
    // sound.wav fills the disk; trace.log may find no room for its lines after that.
    expectOneLineForEachFailedFile(p.err, dir.file("out"), 2);
    EXPECT_NE(p.err.find(dir.file("out/sound.wav") + ": No space left on device"),
              std::string::npos)
        << p.err;
    expectOnlyWholeFiles(dir.file("out"));
    if (fullFromTheStart) {
      EXPECT_NE(access(dir.file("out/sound.wav").c_str(), F_OK), 0);
      EXPECT_NE(access(dir.file("out/trace.log").c_str(), F_OK), 0);
    }
  }
}

enum class Planted { Link, Folder, HardLink };
const char* const kPlantedNames[] = {"a symbolic link", "a folder", "a hard link"};

// Makes a link to the victim, a folder or a second name of the victim at the path.
int plant(Planted what, const std::string& victim, const std::string& path) {
  switch (what) {
    case Planted::Link:
      return symlink(victim.c_str(), path.c_str());
    case Planted::Folder:
      return mkdir(path.c_str(), 0777);
    case Planted::HardLink:
      return link(victim.c_str(), path.c_str());
  }
  return -1;
}

TEST(HeadlessOutput, WhatStandsUnderAFilesNameIsNeitherFollowedNorWrittenOver) {
  // trace.log and sound.wav are made before the run starts, the pictures during it. A
  // regular file, even one linked elsewhere, is a stale one and is replaced.
  struct Case {
    const char* name;
    Planted planted;
    int status;
  };
  const Case cases[] = {
      {"trace.log", Planted::Link, 1},     {"sound.wav", Planted::Link, 1},
      {"first.png", Planted::Link, 1},     {"trace.log", Planted::Folder, 1},
      {"sound.wav", Planted::Folder, 1},   {"second.png", Planted::Folder, 1},
      {"trace.log", Planted::HardLink, 0}, {"first.png", Planted::HardLink, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " is " + kPlantedNames[static_cast<int>(c.planted)]);
    TempDir dir;
    dir.write("victim", "not to be touched\n");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0777), 0);
    std::string path = dir.file("out/") + c.name;
    ASSERT_EQ(plant(c.planted, dir.file("victim"), path), 0) << std::strerror(errno);

    ProcessResult p = runInto(dir);
    EXPECT_EQ(p.status, c.status) << p.err;
    EXPECT_EQ(readFile(dir.file("victim")), "not to be touched\n");
    expectOnlyWholeFiles(dir.file("out"));
    struct stat status{};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    if (c.status == 0) {
      EXPECT_TRUE(p.err.empty()) << p.err;
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_NE(readFile(path), "not to be touched\n") << "the stale file stayed";
      continue;
    }
    EXPECT_EQ(linesOf(p.err).size(), 1u) << p.err;
    EXPECT_EQ(p.err.rfind("keytoy: cannot write " + path + ": ", 0), 0u) << p.err;
    EXPECT_EQ(S_ISLNK(status.st_mode), c.planted == Planted::Link);
    EXPECT_EQ(S_ISDIR(status.st_mode), c.planted == Planted::Folder);
  }
}

}  // namespace
}  // namespace keytoy
