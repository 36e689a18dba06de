// Quillet's private helpers.
#pragma once

#include "Quillet.h"

namespace quillet {

// A message box without owner and with an OK button.
void Box(const char* text, const char* caption);

// The font failures of the message layer. Once one happens it happens for every text (with
// no font on the system every font, selection, metric and glyph fails), so each of their
// boxes is shown once per manager, at the first failure; CreateQLManager starts over.
enum FontFault { kFontNotCreated, kFontNotSelectable, kNoTextMetrics, kNoGlyphOutline, kFontFaults };
void FontFaultBox(FontFault fault);
void ForgetFontFaults();

// Draws a zero-terminated Shift-JIS text into the texture from the glyphs of the font
// selected into dc: each grey level becomes the alpha of a texel in the text colour. Lines
// break only where the next glyph would pass wrapWidth; consecutive lines of a horizontal
// font stand 24 pixels apart. Texels outside the texture (or beyond texWidth) are not
// written. Returns 1.
int RenderText(IDirect3DTexture9* texture, const char* text, HDC dc, int texWidth, int wrapWidth,
               D3DCOLOR color);
// The same into a surface already locked: width and height are the texels it may write.
void RenderTextLocked(const D3DLOCKED_RECT& lr, int width, int height, const char* text, HDC dc,
                      int wrapWidth, D3DCOLOR color);

// The alpha of a texel of grey level g (1 to 64) in a text colour of alpha a: a - 4 (64 - g),
// never below 0.
inline uint32_t GlyphAlpha(uint32_t a, uint32_t g) {
  int v = int(a) - 4 * (64 - int(g));
  return v < 0 ? 0u : uint32_t(v);
}

}  // namespace quillet
