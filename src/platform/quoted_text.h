// Outside text (a command-line value, a file's name, a line of a key script) made safe
// for a message: every byte that is not printable ASCII is written as \xHH, and a
// backslash as \\, so that control characters never reach the terminal and an escape in
// a message always stands for one byte.
#pragma once

#include <cstddef>
#include <string>

namespace keytoy {

// The whole text so escaped, for a name whose length the system already bounds.
std::string escaped(const std::string& text);

// At most 40 characters (or the given number) of the escaped text between quotes, then
// an ellipsis if the text goes on, so that a message stays one short line however long
// the text is.
std::string quoted(const std::string& text, size_t mostCharacters = 40);

}  // namespace keytoy
