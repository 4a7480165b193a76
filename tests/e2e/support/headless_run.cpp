#include "e2e/support/headless_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keytoy {

HeadlessRun::HeadlessRun(const std::string& clock, const std::string& script,
                         std::vector<std::string> extraArgs) {
  dir.write("keys", script);
  std::vector<std::string> args = {"--headless",     "--clock", clock,          "--keys",
                                   dir.file("keys"), "--out",   dir.file("out")};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process = runProcess(KEYTOY_BINARY, args, std::nullopt, 30);
  trace = readLines(dir.file("out/trace.log"));
}

bool HeadlessRun::traced(const std::string& line) const {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

std::vector<std::string> HeadlessRun::events(const std::string& word) const {
  std::vector<std::string> lines;
  for (const std::string& l : trace) {
    size_t space = l.find(' ');
    if (space != std::string::npos && l.compare(space + 1, word.size() + 1, word + " ") == 0)
      lines.push_back(l);
    else if (space != std::string::npos && l.substr(space + 1) == word)
      lines.push_back(l);
  }
  return lines;
}

RgbImage HeadlessRun::snap(const std::string& name) const {
  RgbImage image;
  readPng(dir.file("out/" + name + ".png"), image);
  return image;
}

RgbImage faceSnap() {
  HeadlessRun headless("12:00:00.00", "2 snap face\n3 press ctrl+alt+q\n");
  EXPECT_EQ(headless.process.status, 0) << headless.process.err;
  return headless.snap("face");
}

int countColor(const RgbImage& image, uint32_t rgb) {
  return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), rgb));
}

}  // namespace keytoy
