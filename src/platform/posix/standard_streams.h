// The standard descriptors 0, 1 and 2 of the process. A program started with one of
// them closed hands that number to the next file it opens, which for the toy is the
// connection to the display: its messages would then be written into the display's
// connection, and its standard input read from it as keys.
#pragma once

namespace keytoy {

// Opens /dev/null on each of the three that is closed; the others stay as they are.
// Called first thing, before anything else opens a file.
void openClosedStandardDescriptors();

}  // namespace keytoy
