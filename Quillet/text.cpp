// Quillet: glyph text rendering into a window's text texture.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "LayerText.h"
#include "quillet_internal.h"

namespace quillet {
namespace {

constexpr int kLineGap = 12;  // added to a line's gmCellIncY; the offset counts twice

// Fetches the grey bitmap of one character. False when GDI fails (after the box); the
// metrics are then zero and nothing is placed. A blank glyph gives an empty bitmap.
bool FetchGlyph(HDC dc, UINT code, GLYPHMETRICS* gm, std::vector<uint8_t>* bits) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  *gm = GLYPHMETRICS{};
  bits->clear();
  DWORD size = GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, gm, 0, nullptr, &kIdentity);
  if (size == GDI_ERROR) {
    *gm = GLYPHMETRICS{};
    FontFaultBox(kNoGlyphOutline);
    return false;
  }
  if (size == 0) return true;  // a blank glyph: metrics only, no bitmap
  bits->resize(size);
  if (GetGlyphOutlineA(dc, code, GGO_GRAY8_BITMAP, gm, size, bits->data(), &kIdentity) == GDI_ERROR) {
    *gm = GLYPHMETRICS{};
    bits->clear();
    FontFaultBox(kNoGlyphOutline);
    return false;
  }
  return true;
}

}  // namespace

void RenderTextLocked(const D3DLOCKED_RECT& lr, int width, int height, const char* text, HDC dc,
                      int wrapWidth, D3DCOLOR color) {
  if (!text) return;
  const uint32_t a = color >> 24, rgb = color & 0xFFFFFF;
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm)) {
    tm = TEXTMETRICA{};  // the ascent stands at 0: glyphs hang from the top
    FontFaultBox(kNoTextMetrics);
  }
  int penX = 0, lineOffset = 0;
  GLYPHMETRICS gm;
  std::vector<uint8_t> bits;
  for (size_t i = 0; text[i] && text[i] != '\n';) {
    UINT code = uint8_t(text[i++]);
    if (LayerIsLeadByte(uint8_t(code))) {
      if (!text[i]) break;  // a lead byte without its trail byte ends the text
      code = code << 8 | uint8_t(text[i++]);
    }
    if (!FetchGlyph(dc, code, &gm, &bits)) continue;
    if (wrapWidth - penX < gm.gmCellIncX) {
      lineOffset += gm.gmCellIncY + kLineGap;
      penX = 0;
    }
    const int left = penX + gm.gmptGlyphOrigin.x;
    const int top = 2 * lineOffset + tm.tmAscent - gm.gmptGlyphOrigin.y;
    // Rows are padded to 4 bytes; never read past what GDI returned.
    const size_t stride = (size_t(gm.gmBlackBoxX) + 3) & ~size_t(3);
    size_t rows = stride ? bits.size() / stride : 0;
    if (rows > gm.gmBlackBoxY) rows = gm.gmBlackBoxY;
    for (size_t j = 0; j < rows; ++j) {
      const int y = top + int(j);
      if (y < 0 || y >= height) continue;
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
      for (size_t k = 0; k < gm.gmBlackBoxX; ++k) {
        const int x = left + int(k);
        const uint32_t g = bits[j * stride + k];
        if (g == 0 || x < 0 || x >= width) continue;
        row[x] = GlyphAlpha(a, g > 64 ? 64 : g) << 24 | rgb;
      }
    }
    penX += gm.gmCellIncX;
  }
}

int RenderText(IDirect3DTexture9* texture, const char* text, HDC dc, int texWidth, int wrapWidth,
               D3DCOLOR color) {
  if (!texture || !text) return 1;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return 1;
  const int width = texWidth < int(desc.Width) ? texWidth : int(desc.Width);
  D3DLOCKED_RECT lr{};
  if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD))) return 1;
  RenderTextLocked(lr, width, int(desc.Height), text, dc, wrapWidth, color);
  texture->UnlockRect(0);
  return 1;
}

}  // namespace quillet
