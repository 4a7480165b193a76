// The toy's own 8x8 font for the few lines of text it writes on the picture: the break
// end and run-time error messages. One glyph per printable ASCII character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace keytoy {

constexpr int kGlyphPixels = 8;  // a glyph is 8 pixels wide and 8 rows high
constexpr char kFirstGlyphChar = ' ';
constexpr char kLastGlyphChar = '~';

// Eight rows, top first; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<uint8_t, kGlyphPixels>;

// The glyph of a printable character, or nullptr for a character outside ' '..'~'.
const Glyph* glyphFor(char c);

}  // namespace keytoy
