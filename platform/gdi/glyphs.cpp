// The glyph interface for other platform modules (gdi_glyphs.h).
#include "gdi_glyphs.h"

#include "gdi_internal.h"
#include "plat.h"

namespace plat::gdi {

bool FontTextMetrics(HFONT font, TEXTMETRICA* out) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Font* f = LiveFont(font);
  if (!f || !out) {
    LogFailure("FontTextMetrics", "%s", !f ? "not a font" : "null TEXTMETRIC");
    return false;
  }
  *out = f->tm;
  return true;
}

bool FontGlyph(HFONT font, char32_t ch, FontGlyphBitmap* out) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Font* f = LiveFont(font);
  // When both arguments are bad, only the dead handle is reported.
  if (!f || !out) {
    LogFailure("FontGlyph", "%s", !f ? "not a font" : "null output");
    return false;
  }
  // The image stays owned by the glyph cache that matching fonts share, so its metrics and rows
  // are copied out below while the lock is held, and the caller's copy outlasts the font.
  const GlyphImage* g = Glyph(f, UINT(ch), GGO_GRAY8_BITMAP, GlyphKey::kUnicode, "FontGlyph");
  if (!g) return false;
  out->gm = g->gm;
  out->levels = g->bits;
  return true;
}

}  // namespace plat::gdi
