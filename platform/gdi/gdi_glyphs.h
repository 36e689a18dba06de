// Glyphs of a GDI font for other platform modules (the D3DX font builds on this): the same
// rendering as GetGlyphOutlineA, without a device context and named by Unicode character.
#pragma once

#include <cstdint>
#include <vector>

#include "wingdi.h"

namespace plat::gdi {

struct FontGlyphBitmap {
  GLYPHMETRICS gm{};            // as GetGlyphOutlineA gives them
  std::vector<uint8_t> levels;  // 0..64, rows of (gmBlackBoxX + 3) & ~3 bytes, top row first;
                                // empty for a blank glyph (a space)
};

// The text metrics of a font, as GetTextMetricsA gives them when it is selected.
bool FontTextMetrics(HFONT font, TEXTMETRICA* out);
// The 65-level bitmap of a character in a font; false (logged) for a dead font or a
// character that no installed face has.
bool FontGlyph(HFONT font, char32_t ch, FontGlyphBitmap* out);

}  // namespace plat::gdi
