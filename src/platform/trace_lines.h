// The lines of a run's trace that are not the speaker's (sound_trace.h has those), in
// the one form every back end that keeps a trace writes them: "PERIOD EVENT ...", with
// PERIOD counted in player periods from the start of the run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace keytoy {

// "read" and the character codes of a key the program read.
std::string readTraceText(const std::string& key);
// "end STATUS REASON", the last line of a run.
std::string endTraceText(int status, EndReason reason);
// A whole line, without its line break.
std::string traceLine(uint64_t period, const std::string& text);

}  // namespace keytoy
