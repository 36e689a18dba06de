// Fonts on FreeType: faces shared per file, a size per font at the pixel size GDI would
// use, the text metrics as GDI defines them, and glyphs rendered into the GGO formats.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "plat.h"

namespace plat::gdi {
namespace {

// The cell height of a font created with height 0 (the stock system font's height).
constexpr int kDefaultCellHeight = 16;
// Heights and widths beyond this many pixels are refused: one glyph would need more than
// 16 MB.
constexpr long kMaxPixels = 4096;
// Synthesised italic: the shear of the oblique transform, tan(12 degrees) in 16.16.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// Design metrics of a face that the size computation needs, in font units.
struct Design {
  double upem = 0, winAscent = 0, winDescent = 0, lineGap = 0, hheaAscent = 0,
         hheaDescent = 0, avgWidth = 0, maxAdvance = 0;
  int weight = FW_NORMAL;
  bool fixedPitch = false;
  BYTE family = FF_DONTCARE;
};

Design DesignOf(FT_Face face) {
  Design d;
  d.upem = face->units_per_EM ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  d.hheaAscent = hhea ? hhea->Ascender : face->ascender;
  d.hheaDescent = hhea ? -hhea->Descender : -face->descender;
  d.lineGap = hhea ? hhea->Line_Gap : 0;
  d.maxAdvance = hhea ? hhea->advance_Width_Max : face->max_advance_width;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    d.winAscent = os2->usWinAscent;
    d.winDescent = os2->usWinDescent;
    d.weight = os2->usWeightClass ? os2->usWeightClass : FW_NORMAL;
    d.avgWidth = os2->xAvgCharWidth;
  } else {
    d.winAscent = d.hheaAscent;
    d.winDescent = d.hheaDescent;
    if (face->style_flags & FT_STYLE_FLAG_BOLD) d.weight = FW_BOLD;
  }
  if (d.winAscent + d.winDescent <= 0) {
    d.winAscent = d.upem * 0.88;
    d.winDescent = d.upem * 0.12;
  }
  // GDI's average character width is the width of the letter x where the face has one.
  FT_UInt x = FT_Get_Char_Index(face, 'x');
  if (x && FT_Load_Glyph(face, x, FT_LOAD_NO_SCALE) == 0) d.avgWidth = face->glyph->advance.x;
  if (d.avgWidth <= 0) d.avgWidth = d.upem / 2;
  if (d.maxAdvance <= 0) d.maxAdvance = d.upem;
  const uint8_t* panose = os2 && os2->version != 0xFFFF ? os2->panose : nullptr;
  d.fixedPitch = FT_IS_FIXED_WIDTH(face) || (panose && panose[0] == 2 && panose[3] == 9);
  if (d.fixedPitch)
    d.family = FF_MODERN;
  else if (panose && panose[0] == 2 && panose[1] >= 11 && panose[1] <= 13)
    d.family = FF_SWISS;
  else if (panose && panose[0] == 2 && panose[1] >= 2 && panose[1] <= 10)
    d.family = FF_ROMAN;
  return d;
}

long Round(double v) { return std::lround(v); }

bool SetUpScaledFace(FT_Face face, const Font& font, ScaledFace* sf) {
  sf->face = face;
  if (FT_New_Size(face, &sf->size) != 0) return false;
  FT_Activate_Size(sf->size);
  if (FT_Set_Char_Size(face, FT_F26Dot6(Round(font.emPxX * 64)), FT_F26Dot6(Round(font.emPx * 64)),
                       72, 72) != 0) {
    FT_Done_Size(sf->size);
    sf->size = nullptr;
    return false;
  }
  Design d = DesignOf(face);
  int want = font.lf.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lf.lfWeight;
  sf->emboldenSynth = want >= FW_SEMIBOLD && d.weight < FW_SEMIBOLD;
  sf->obliqueSynth = font.lf.lfItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  return true;
}

// Checks what CreateFont is asked for; a reason when it is not implemented or invalid.
const char* Refusal(const LOGFONTA& lf) {
  if (lf.lfEscapement != 0 || lf.lfOrientation != 0)
    return "escapement and orientation other than 0 are not implemented";
  if (lf.lfCharSet != ANSI_CHARSET && lf.lfCharSet != DEFAULT_CHARSET &&
      lf.lfCharSet != SHIFTJIS_CHARSET)
    return "character set not implemented (only ANSI, DEFAULT and SHIFTJIS)";
  if (lf.lfOutPrecision > OUT_PS_ONLY_PRECIS) return "invalid output precision";
  if ((lf.lfClipPrecision & CLIP_MASK) > CLIP_STROKE_PRECIS) return "invalid clipping precision";
  if (lf.lfQuality > CLEARTYPE_NATURAL_QUALITY) return "invalid quality";
  if ((lf.lfPitchAndFamily & 3) == 3 || (lf.lfPitchAndFamily & 0x0C) ||
      (lf.lfPitchAndFamily & 0xF0) > FF_DECORATIVE)
    return "invalid pitch and family";
  if (lf.lfWeight < 0 || lf.lfWeight > 1000) return "weight outside 0..1000";
  if (std::labs(long(lf.lfHeight)) > kMaxPixels || std::labs(long(lf.lfWidth)) > kMaxPixels)
    return "height or width beyond 4096 pixels";
  return nullptr;
}

}  // namespace

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) LogFailure("FreeType", "FT_Init_FreeType failed");
    return l;
  }();
  return lib;
}

FT_Face OpenFace(const std::string& file, int index) {
  static std::map<std::pair<std::string, int>, FT_Face> faces;  // for the process's life
  auto key = std::make_pair(file, index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), index, &face) != 0) {
    LogFailure("FT_New_Face", "cannot open %s (face %d)", file.c_str(), index);
    return nullptr;
  }
  faces.emplace(key, face);
  return face;
}

Font::~Font() {
  if (primary.size) FT_Done_Size(primary.size);
  for (auto& [key, sf] : fallbacks)
    if (sf.size) FT_Done_Size(sf.size);
}

namespace {
bool g_noFontInstalled = false;
}  // namespace

bool NoFontInstalled() { return g_noFontInstalled; }

std::unique_ptr<Font> MakeFont(const LOGFONTA& lf, const char* call) {
  if (const char* why = Refusal(lf)) {
    LogFailure(call, "%s", why);
    return nullptr;
  }
  auto font = std::make_unique<Font>();
  font->lf = lf;
  if (!MatchFace(lf, &font->choice)) {
    // Every later font fails the same way: this is said once, with what would mend it.
    if (!g_noFontInstalled) {
      g_noFontInstalled = true;
      std::string face = Cp932ToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
      LogFailure(call,
                 "no font is installed: fontconfig found none of IPAGothic, IPAPGothic, "
                 "IPAMincho, IPAPMincho (the faces that stand in for \"%s\" and the other "
                 "Japanese faces the game names) nor any other scalable face; install the "
                 "Debian packages fonts-ipafont-gothic, fonts-ipafont-mincho and "
                 "fonts-dejavu-core. Text is left out",
                 face.c_str());
    }
    return nullptr;
  }
  FT_Face face = OpenFace(font->choice.file, font->choice.index);
  if (!face) return nullptr;
  Design d = DesignOf(face);

  // Height: positive is the cell height (win ascent + win descent), negative the em height.
  // The face is rasterised at the nearest whole pixel size, as GDI hints TrueType faces.
  const double cellUnits = d.winAscent + d.winDescent;
  const int h = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
  double em = 0;
  long cell = 0, ascent = 0;
  if (h > 0) {
    cell = h;
    em = h * d.upem / cellUnits;
    ascent = Round(h * d.winAscent / cellUnits);
  } else {
    em = -double(h);
    cell = Round(em * cellUnits / d.upem);
    ascent = Round(em * d.winAscent / d.upem);
  }
  // Width: the average character width asked for scales the em horizontally.
  const long width = std::labs(long(lf.lfWidth));
  font->emPx = std::max(1.0, double(Round(em)));
  font->emPxX = width ? std::max(1.0, double(Round(width * d.upem / d.avgWidth))) : font->emPx;
  if (!SetUpScaledFace(face, *font, &font->primary)) {
    LogFailure(call, "FreeType cannot size %s at %.2f pixels", font->choice.family.c_str(),
               font->emPx);
    return nullptr;
  }

  const double sy = em / d.upem, sx = font->emPxX / d.upem;
  TEXTMETRICA& tm = font->tm;
  tm.tmHeight = LONG(cell);
  tm.tmAscent = LONG(std::min(cell, ascent));
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = LONG(std::max(0L, cell - Round(font->emPx)));
  double gap = d.lineGap - ((d.winAscent + d.winDescent) - (d.hheaAscent + d.hheaDescent));
  tm.tmExternalLeading = LONG(std::max(0L, Round(gap * sy)));
  tm.tmAveCharWidth = LONG(Round(d.avgWidth * sx));
  tm.tmMaxCharWidth = LONG(Round(d.maxAdvance * sx));
  tm.tmWeight = font->primary.emboldenSynth ? FW_BOLD : d.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 0xFF : 0;
  tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  // TMPF_FIXED_PITCH is set for a variable-pitch font.
  tm.tmPitchAndFamily =
      BYTE(TMPF_TRUETYPE | TMPF_VECTOR | (d.fixedPitch ? 0 : TMPF_FIXED_PITCH) | d.family);
  // The system code page is 932: the default character set is Shift-JIS.
  tm.tmCharSet = lf.lfCharSet == ANSI_CHARSET ? ANSI_CHARSET : SHIFTJIS_CHARSET;
  return font;
}

ScaledFace* FaceForChar(Font* font, char32_t ch, FT_UInt* glyphIndex) {
  if (ch == 0) return nullptr;
  if ((*glyphIndex = FT_Get_Char_Index(font->primary.face, ch)) != 0) return &font->primary;
  // Another face that has it, found once per character for the process.
  static std::map<char32_t, FaceChoice> byChar;
  static std::map<char32_t, bool> missing;
  auto it = byChar.find(ch);
  if (it == byChar.end()) {
    if (missing.count(ch)) return nullptr;
    FaceChoice c;
    if (!MatchFaceForChar(ch, &c)) {
      missing[ch] = true;
      return nullptr;
    }
    it = byChar.emplace(ch, c).first;
  }
  std::string key = it->second.file + "#" + std::to_string(it->second.index);
  auto fb = font->fallbacks.find(key);
  if (fb == font->fallbacks.end()) {
    FT_Face face = OpenFace(it->second.file, it->second.index);
    ScaledFace sf;
    if (!face || !SetUpScaledFace(face, *font, &sf)) return nullptr;
    fb = font->fallbacks.emplace(key, sf).first;
  }
  *glyphIndex = FT_Get_Char_Index(fb->second.face, ch);
  return *glyphIndex ? &fb->second : nullptr;
}

bool RenderGlyph(Font* font, ScaledFace* sf, FT_UInt gi, UINT format, GlyphImage* out) {
  FT_Face face = sf->face;
  FT_Activate_Size(sf->size);
  const bool mono = format == GGO_BITMAP;
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, gi, flags) != 0) {
    LogFailure("GetGlyphOutlineA", "FreeType cannot load glyph %u", gi);
    return false;
  }
  FT_GlyphSlot slot = face->glyph;
  FT_Pos advance = slot->advance.x;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (sf->emboldenSynth) {
      // About a 24th of the em, at least one pixel, and the advance grows by as much.
      FT_Pos strength = std::max<FT_Pos>(64, FT_Pos(font->emPxX * 64 / 24));
      strength = (strength + 32) & ~63;
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      advance += strength;
    }
    if (sf->obliqueSynth) {
      FT_Matrix shear = {0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
    LogFailure("GetGlyphOutlineA", "FreeType cannot render glyph %u", gi);
    return false;
  }
  const FT_Bitmap& bm = slot->bitmap;
  GLYPHMETRICS& gm = out->gm;
  gm.gmCellIncX = SHORT((advance + 32) >> 6);
  gm.gmCellIncY = 0;
  out->bits.clear();
  if (bm.width == 0 || bm.rows == 0) {
    // A blank glyph: no bitmap, an empty black box, only the advance.
    gm.gmBlackBoxX = gm.gmBlackBoxY = 0;
    gm.gmptGlyphOrigin = {0, 0};
    return true;
  }
  gm.gmBlackBoxX = bm.width;
  gm.gmBlackBoxY = bm.rows;
  gm.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
  if (format == GGO_METRICS) return true;

  const int srcPitch = bm.pitch;  // FreeType renders top row first: pitch > 0
  if (mono) {
    const size_t pitch = ((bm.width + 31) / 32) * 4;
    out->bits.assign(pitch * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y)
      memcpy(&out->bits[y * pitch], bm.buffer + y * srcPitch, (bm.width + 7) / 8);
    return true;
  }
  const unsigned top = format == GGO_GRAY2_BITMAP ? 4 : format == GGO_GRAY4_BITMAP ? 16 : 64;
  const unsigned maxIn = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  const size_t pitch = (bm.width + 3) & ~3u;
  out->bits.assign(pitch * bm.rows, 0);
  for (unsigned y = 0; y < bm.rows; ++y) {
    const uint8_t* src = bm.buffer + y * srcPitch;
    uint8_t* dst = &out->bits[y * pitch];
    for (unsigned x = 0; x < bm.width; ++x) dst[x] = uint8_t((src[x] * top + maxIn / 2) / maxIn);
  }
  return true;
}

}  // namespace plat::gdi
