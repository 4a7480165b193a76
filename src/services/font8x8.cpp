#include "services/font8x8.h"

namespace keytoy {

namespace {

constexpr int kGlyphCount = kLastGlyphChar - kFirstGlyphChar + 1;

// Placeholder until the glyphs are drawn.
constexpr std::array<Glyph, kGlyphCount> kGlyphs{};

}  // namespace

const Glyph* glyphFor(char c) {
  if (c < kFirstGlyphChar || c > kLastGlyphChar) return nullptr;
  return &kGlyphs[static_cast<size_t>(c - kFirstGlyphChar)];
}

}  // namespace keytoy
