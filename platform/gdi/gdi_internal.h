// Private to gdi/: the objects behind HDC and HFONT, face matching and the FreeType side.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "wingdi.h"

namespace plat::gdi {

// Every entry point holds this while it touches GDI objects or FreeType.
std::recursive_mutex& Lock();

// ---------------------------------------------------------------- face matching
// What fontconfig chose for a request.
struct FaceChoice {
  std::string file;
  int index = 0;
  std::string family;  // the chosen face's family name (UTF-8)
};
// The face name after the table of well-known Japanese faces (docs/fonts.md): the family
// to ask fontconfig for. Empty when the name is not in the table.
std::string KnownFaceFamily(const std::string& utf8Name);
// A face for the font described by lf. False only when no font is installed at all.
bool MatchFace(const LOGFONTA& lf, FaceChoice* out);
// A face that has a glyph for ch, preferring Japanese faces; false when none does.
bool MatchFaceForChar(char32_t ch, FaceChoice* out);

// ---------------------------------------------------------------- FreeType faces
FT_Library Library();
// A face opened once per file and index and shared by every font that uses it.
FT_Face OpenFace(const std::string& file, int index);

// ---------------------------------------------------------------- fonts
struct GlyphImage {
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;  // in the format it was rendered for, rows DWORD-aligned
};

// One face of a font at the font's size (the primary face, or a fallback for a glyph).
struct ScaledFace {
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  bool emboldenSynth = false;
  bool obliqueSynth = false;
};

// Rendered glyphs of one face, size and style, shared by every font that matches (the same
// face file and index, em size, weight class for synthesis, italic and character set), and
// kept a while after the last such font is deleted. Bounded in bytes: see text.cpp.
struct GlyphCache {
  // By format << 24 | key kind << 22 | code (CP932 code, glyph index or character).
  std::unordered_map<uint32_t, GlyphImage> glyphs;
  size_t bytes = 0;  // what the glyphs hold, their bitmaps and bookkeeping
};

struct Font {
  LOGFONTA lf{};
  bool stock = false;
  int selectedIn = 0;         // number of device contexts that have it selected
  FaceChoice choice;
  ScaledFace primary;
  std::unordered_map<std::string, ScaledFace> fallbacks;  // by face file and index
  double emPx = 0;            // em height in pixels
  double emPxX = 0;           // em width in pixels (differs when lfWidth asks for it)
  TEXTMETRICA tm{};
  // The shared glyph cache of the font's face, size and style; found at the first glyph.
  std::shared_ptr<GlyphCache> glyphs;
  ~Font();
};

// Builds a font for lf: face match, size and metrics. Null (with a logged reason) when lf
// asks for something not implemented or no font is installed.
std::unique_ptr<Font> MakeFont(const LOGFONTA& lf, const char* call);
// True once a font was asked for and fontconfig had none at all. MakeFont has then said so
// in one line; the calls that fail only because no font exists fail without another.
bool NoFontInstalled();
// The scaled face to draw ch with: the font's own face, else a fallback; null when no face
// has the character. *glyphIndex receives its glyph.
ScaledFace* FaceForChar(Font* font, char32_t ch, FT_UInt* glyphIndex);
// Renders glyph gi of face sf in a GGO format (GGO_METRICS, GGO_BITMAP, GGO_GRAYn_BITMAP).
// False with a logged reason when FreeType fails.
bool RenderGlyph(Font* font, ScaledFace* sf, FT_UInt gi, UINT format, GlyphImage* out);

// How a glyph is named: a code in the font's character set (CP932 for Japanese fonts), a
// glyph index of the font's face, or a Unicode character.
enum class GlyphKey { kCode = 0, kIndex = 1, kUnicode = 2 };
// The glyph in a GGO format, rendered once and then kept in the font; null (logged) when no
// installed face has it or FreeType fails.
const GlyphImage* Glyph(Font* font, UINT code, UINT format, GlyphKey kind, const char* call);

// The shared glyph cache for a font's face, size and style (made when there is none).
std::shared_ptr<GlyphCache> GlyphCacheFor(const Font& font);
// Forgets every cache that no font holds (benchmarks measure first use with this).
void DropUnusedGlyphCaches();

// ---------------------------------------------------------------- objects
struct DeviceContext {
  HWND window = nullptr;
  Font* font = nullptr;
};

// The live object behind a handle, or null.
Font* LiveFont(HGDIOBJ h);
DeviceContext* LiveDC(HDC h);
// The stock system font every device context starts with.
Font* SystemFont();

}  // namespace plat::gdi
