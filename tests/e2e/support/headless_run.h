// One run of the built binary in headless mode with a key script, and what it left.
#pragma once

#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/process.h"

namespace keytoy {

struct HeadlessRun {
  TempDir dir;
  ProcessResult process;
  std::vector<std::string> trace;

  HeadlessRun(const std::string& clock, const std::string& script,
              std::vector<std::string> extraArgs = {});

  bool traced(const std::string& line) const;
  // The trace lines whose event is the given word ("read", "sound", ...).
  std::vector<std::string> events(const std::string& word) const;
  RgbImage snap(const std::string& name) const;
};

// The red face of 12:00:00.00, which stands still after its first second.
RgbImage faceSnap();

// How many pixels of the image have exactly this colour.
int countColor(const RgbImage& image, uint32_t rgb);

}  // namespace keytoy
