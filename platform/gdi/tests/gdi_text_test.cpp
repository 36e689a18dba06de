// Text metrics and glyph bitmaps rendered for real through FreeType with the IPA fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "gdi/gdi_glyphs.h"
#include "gdi/gdi_internal.h"
#include "gdi_test_util.h"

namespace {

using namespace gdi_test;

const char* kGothic = "ＭＳ ゴシック";

// The face a font was matched to, opened with FreeType on its own.
struct RawFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  double upem = 0, winAscent = 0, winDescent = 0;
  explicit RawFace(HFONT font) {
    plat::gdi::Font* f = plat::gdi::LiveFont(font);
    EXPECT_NE(f, nullptr);
    FT_Init_FreeType(&lib);
    EXPECT_EQ(FT_New_Face(lib, f->choice.file.c_str(), f->choice.index, &face), 0);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    upem = face->units_per_EM;
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  ~RawFace() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

TEST(GdiTextMetrics, GothicAtCellAndCharacterHeights) {
  for (int height : {17, -17, 20, -20}) {
    SCOPED_TRACE(height);
    FontDC f(Font(height, kGothic));
    ASSERT_NE(f.font(), nullptr);
    RawFace raw(f.font());
    EXPECT_STREQ(raw.face->family_name, "IPAGothic");
    const double cellUnits = raw.winAscent + raw.winDescent;
    // Positive: the cell height is the height; negative: the em height is its magnitude.
    const double em = height > 0 ? height * raw.upem / cellUnits : -height;
    const long cell = height > 0 ? height : std::lround(-height * cellUnits / raw.upem);

    TEXTMETRICA tm = f.Metrics();
    EXPECT_EQ(tm.tmHeight, cell);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmAscent, std::lround(raw.winAscent * em / raw.upem));
    EXPECT_EQ(tm.tmInternalLeading, cell - std::lround(em));
    EXPECT_GT(tm.tmInternalLeading, 0);  // the IPA faces' cell is taller than their em
    EXPECT_GE(tm.tmExternalLeading, 0);
    // A fixed-pitch Japanese face: the letter x is half the em, kanji the whole em (the em
    // rasterised at whole pixels).
    EXPECT_NEAR(tm.tmAveCharWidth, std::lround(em) / 2.0, 0.5);
    EXPECT_NEAR(tm.tmMaxCharWidth, std::lround(em), 1.0);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_FIXED_PITCH), TMPF_TRUETYPE);

    // A known glyph against FreeType's own numbers at that em size.
    FT_Set_Char_Size(raw.face, 0, FT_F26Dot6(std::lround(em) * 64), 72, 72);
    ASSERT_EQ(FT_Load_Char(raw.face, U'あ', FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
    GLYPHMETRICS gm{};
    ASSERT_NE(GetGlyphOutlineA(f.dc(), Code("あ"), GGO_METRICS, &gm, 0, nullptr, &Identity()),
              GDI_ERROR);
    EXPECT_EQ(gm.gmBlackBoxX, raw.face->glyph->bitmap.width);
    EXPECT_EQ(gm.gmBlackBoxY, raw.face->glyph->bitmap.rows);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, raw.face->glyph->bitmap_left);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, raw.face->glyph->bitmap_top);
    EXPECT_EQ(gm.gmCellIncX, (raw.face->glyph->advance.x + 32) >> 6);
    EXPECT_EQ(gm.gmCellIncY, 0);
  }
}

TEST(GdiTextMetrics, WidthBoldAndItalic) {
  // The message layer's font: height 20, width 10 (the average character width).
  FontDC narrow(Font(20, "MS ゴシック", DEFAULT_CHARSET, 10));
  TEXTMETRICA tm = narrow.Metrics();
  EXPECT_EQ(tm.tmAveCharWidth, 10);
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);  // the default character set is the system's
  EXPECT_EQ(Fetch(narrow.dc(), 'A').gm.gmCellIncX, 10);
  EXPECT_EQ(Fetch(narrow.dc(), Code("漢")).gm.gmCellIncX, 20);

  FontDC regular(Font(-24, kGothic));
  FontDC bold(Font(-24, kGothic, SHIFTJIS_CHARSET, 0, FW_BOLD));
  FontDC italic(Font(-24, kGothic, SHIFTJIS_CHARSET, 0, FW_NORMAL, TRUE));
  EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
  EXPECT_NE(italic.Metrics().tmItalic, 0);
  const UINT l = 'l';
  Fetched r = Fetch(regular.dc(), l), b = Fetch(bold.dc(), l), i = Fetch(italic.dc(), l);
  EXPECT_GT(b.gm.gmBlackBoxX, r.gm.gmBlackBoxX);  // emboldened
  EXPECT_GT(b.gm.gmCellIncX, r.gm.gmCellIncX);
  EXPECT_GT(i.gm.gmBlackBoxX, r.gm.gmBlackBoxX);  // sheared
  EXPECT_EQ(i.gm.gmCellIncX, r.gm.gmCellIncX);
  EXPECT_EQ(i.gm.gmBlackBoxY, r.gm.gmBlackBoxY);
}

TEST(GdiGlyphOutline, Gray8BitmapsOfKanjiKanaAndLatin) {
  FontDC f(Font(20, kGothic));
  TEXTMETRICA tm = f.Metrics();
  const UINT wide = Fetch(f.dc(), Code("漢")).gm.gmCellIncX;
  struct Case {
    const char* ch;
    bool fullWidth;
  } cases[] = {{"漢", true}, {"あ", true}, {"A", false}, {"g", false}, {"ｱ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    Fetched g = Fetch(f.dc(), Code(c.ch));
    ASSERT_NE(g.queried, GDI_ERROR);
    EXPECT_EQ(g.fetched, g.queried);
    const UINT pitch = (g.gm.gmBlackBoxX + 3) & ~3u;
    ASSERT_EQ(g.queried, pitch * g.gm.gmBlackBoxY);
    int lo = 64, hi = 0;
    for (UINT y = 0; y < g.gm.gmBlackBoxY; ++y)
      for (UINT x = 0; x < pitch; ++x) {
        uint8_t v = g.bits[y * pitch + x];
        if (x >= g.gm.gmBlackBoxX) {
          EXPECT_EQ(v, 0) << "row padding at " << x << "," << y;
          continue;
        }
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
      }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 64);
    // The black box lies inside the cell: origin y counts up from the baseline.
    EXPECT_GE(g.gm.gmptGlyphOrigin.x, 0);
    EXPECT_LE(g.gm.gmptGlyphOrigin.x + LONG(g.gm.gmBlackBoxX), g.gm.gmCellIncX + 1);
    EXPECT_LE(g.gm.gmptGlyphOrigin.y, tm.tmAscent);
    EXPECT_GE(g.gm.gmptGlyphOrigin.y - LONG(g.gm.gmBlackBoxY), -tm.tmDescent);
    EXPECT_NEAR(g.gm.gmCellIncX, c.fullWidth ? wide : wide / 2.0, 0.5);
    EXPECT_EQ(g.gm.gmCellIncY, 0);
  }
  // 'g' has a descender; 'A' sits on the baseline.
  EXPECT_LT(Fetch(f.dc(), 'g').gm.gmptGlyphOrigin.y - LONG(Fetch(f.dc(), 'g').gm.gmBlackBoxY), 0);
  EXPECT_NEAR(Fetch(f.dc(), 'A').gm.gmptGlyphOrigin.y, LONG(Fetch(f.dc(), 'A').gm.gmBlackBoxY), 1);
}

TEST(GdiGlyphOutline, FormatsShareTheBlackBox) {
  FontDC f(Font(-18, kGothic));
  const UINT code = Code("字");
  Fetched gray8 = Fetch(f.dc(), code);
  struct Case {
    UINT format;
    int top;  // the highest level; 1 for the one-bit bitmap
  } cases[] = {{GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_BITMAP, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Fetched g = Fetch(f.dc(), code, c.format);
    ASSERT_EQ(g.fetched, g.queried);
    EXPECT_EQ(g.gm.gmCellIncX, gray8.gm.gmCellIncX);
    if (c.format == GGO_BITMAP) {
      // One bit a pixel, rows DWORD-aligned.
      EXPECT_EQ(g.queried, ((g.gm.gmBlackBoxX + 31) / 32) * 4 * g.gm.gmBlackBoxY);
      EXPECT_TRUE(std::any_of(g.bits.begin(), g.bits.end(), [](uint8_t v) { return v; }));
      continue;
    }
    EXPECT_EQ(g.gm.gmBlackBoxX, gray8.gm.gmBlackBoxX);
    EXPECT_EQ(g.gm.gmBlackBoxY, gray8.gm.gmBlackBoxY);
    EXPECT_EQ(*std::max_element(g.bits.begin(), g.bits.end()), c.top);
    // Each level is the 8-bit grey level rescaled: same coverage, coarser steps.
    for (size_t i = 0; i < g.bits.size(); ++i)
      ASSERT_NEAR(g.bits[i] * 64.0 / c.top, gray8.bits[i], 64.0 / c.top) << i;
  }
  GLYPHMETRICS gm{};
  EXPECT_NE(GetGlyphOutlineA(f.dc(), code, GGO_METRICS, &gm, 0, nullptr, &Identity()),
            GDI_ERROR);
  EXPECT_EQ(memcmp(&gm, &gray8.gm, sizeof gm), 0);
}

TEST(GdiGlyphOutline, TrailByte5CAndSingleByteCodes) {
  FontDC f(Font(20, kGothic));
  // 表 is 0x95 0x5C: the trail byte is the backslash's byte, the character is not.
  ASSERT_EQ(Code("表"), 0x955Cu);
  Fetched hyo = Fetch(f.dc(), 0x955C), backslash = Fetch(f.dc(), 0x5C);
  ASSERT_NE(hyo.queried, GDI_ERROR);
  ASSERT_NE(backslash.queried, GDI_ERROR);
  EXPECT_NEAR(hyo.gm.gmCellIncX, 2 * backslash.gm.gmCellIncX, 1);
  EXPECT_NE(hyo.bits, backslash.bits);
  // The interface for other modules names it by its Unicode character: the same glyph.
  plat::gdi::FontGlyphBitmap u;
  ASSERT_TRUE(plat::gdi::FontGlyph(f.font(), U'表', &u));
  EXPECT_EQ(u.levels, hyo.bits);
  EXPECT_EQ(memcmp(&u.gm, &hyo.gm, sizeof u.gm), 0);
}

TEST(GdiGlyphOutline, BlankGlyphsHaveNoBitmapButAdvance) {
  FontDC f(Font(20, kGothic));
  struct Case {
    UINT code;
    LONG advance;
  } cases[] = {{' ', Fetch(f.dc(), 'A').gm.gmCellIncX},
               {0x8140 /* ideographic space */, Fetch(f.dc(), Code("漢")).gm.gmCellIncX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    GLYPHMETRICS gm{};
    EXPECT_EQ(GetGlyphOutlineA(f.dc(), c.code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &Identity()),
              0u);
    uint8_t canary = 0xAB;
    EXPECT_EQ(GetGlyphOutlineA(f.dc(), c.code, GGO_GRAY8_BITMAP, &gm, 1, &canary, &Identity()),
              0u);
    EXPECT_EQ(canary, 0xAB);
    EXPECT_EQ(gm.gmBlackBoxX, 0u);  // matches the empty bitmap: nothing to read
    EXPECT_EQ(gm.gmBlackBoxY, 0u);
    EXPECT_EQ(gm.gmCellIncX, c.advance);
  }
}

TEST(GdiGlyphOutline, FailuresReturnGdiError) {
  FontDC f(Font(20, kGothic));
  GLYPHMETRICS gm{};
  const MAT2 twice = {{0, 2}, {0, 0}, {0, 0}, {0, 2}};
  std::vector<uint8_t> buf(4096);
  const DWORD need = GetGlyphOutlineA(f.dc(), 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &Identity());
  ASSERT_GT(need, 4u);
  struct Case {
    const char* what;
    HDC dc;
    UINT code, format;
    LPGLYPHMETRICS gm;
    DWORD size;
    const MAT2* mat;
  } cases[] = {
      {"private-use code no face has", f.dc(), 0xF040, GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"unassigned two-byte code", f.dc(), 0x8540, GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"lone lead byte", f.dc(), 0x82, GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"pair without a lead byte", f.dc(), 0x41A0, GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"beyond 16 bits", f.dc(), 0x182A0, GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"missing glyph, metrics only", f.dc(), 0xF040, GGO_METRICS, &gm, 0, &Identity()},
      {"null device context", nullptr, 'A', GGO_GRAY8_BITMAP, &gm, 0, &Identity()},
      {"null metrics", f.dc(), 'A', GGO_GRAY8_BITMAP, nullptr, 0, &Identity()},
      {"null matrix", f.dc(), 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr},
      {"scaling matrix", f.dc(), 'A', GGO_GRAY8_BITMAP, &gm, 0, &twice},
      {"outline format", f.dc(), 'A', GGO_NATIVE, &gm, 0, &Identity()},
      {"buffer too small", f.dc(), 'A', GGO_GRAY8_BITMAP, &gm, need - 1, &Identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetGlyphOutlineA(c.dc, c.code, c.format, c.gm, c.size,
                               c.size ? buf.data() : nullptr, c.mat),
              GDI_ERROR);
  }
  // A buffer given with size 0 is a size query and is not written.
  buf[0] = 0x77;
  EXPECT_EQ(GetGlyphOutlineA(f.dc(), 'A', GGO_GRAY8_BITMAP, &gm, 0, buf.data(), &Identity()), need);
  EXPECT_EQ(buf[0], 0x77);
}

TEST(GdiGlyphCache, SharedByFontsOfTheSameFaceSizeAndStyle) {
  using plat::gdi::LiveFont;
  const UINT kan = Code("漢");
  FontDC first(Font(20, kGothic));
  const Fetched drawn = Fetch(first.dc(), kan);
  ASSERT_NE(drawn.queried, GDI_ERROR);
  const std::shared_ptr<plat::gdi::GlyphCache> cache = LiveFont(first.font())->glyphs;
  ASSERT_TRUE(cache);
  {
    // A second font of the same face, size and style draws from the first one's glyphs.
    FontDC second(Font(20, kGothic));
    const size_t held = cache->glyphs.size();
    const Fetched again = Fetch(second.dc(), kan);
    EXPECT_EQ(LiveFont(second.font())->glyphs, cache);
    EXPECT_EQ(cache->glyphs.size(), held);
    EXPECT_EQ(again.bits, drawn.bits);
    EXPECT_EQ(memcmp(&again.gm, &drawn.gm, sizeof again.gm), 0);
  }
  // Another size, weight, slant, width or character set has glyphs of its own.
  struct Case {
    const char* what;
    HFONT font;
  } others[] = {
      {"height 21", Font(21, kGothic)},
      {"bold", Font(20, kGothic, SHIFTJIS_CHARSET, 0, FW_BOLD)},
      {"italic", Font(20, kGothic, SHIFTJIS_CHARSET, 0, FW_NORMAL, TRUE)},
      {"width 7", Font(20, kGothic, SHIFTJIS_CHARSET, 7)},
      {"ANSI", Font(20, kGothic, ANSI_CHARSET)},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.what);
    FontDC other(c.font);
    ASSERT_NE(Fetch(other.dc(), 'A').queried, GDI_ERROR);
    EXPECT_NE(LiveFont(other.font())->glyphs, cache);
  }
}

TEST(GdiGlyphCache, OutlivesItsFontsAndStaysBounded) {
  using plat::gdi::LiveFont;
  std::weak_ptr<plat::gdi::GlyphCache> kept;
  {
    FontDC f(Font(-31, kGothic));
    ASSERT_NE(Fetch(f.dc(), Code("字")).queried, GDI_ERROR);
    kept = LiveFont(f.font())->glyphs;
  }
  // The font made again for the next window finds its glyphs.
  FontDC again(Font(-31, kGothic));
  ASSERT_NE(Fetch(again.dc(), Code("字")).queried, GDI_ERROR);
  EXPECT_EQ(LiveFont(again.font())->glyphs, kept.lock());
  // Two thousand kanji at this size hold more than a cache may: it starts over instead.
  const std::shared_ptr<plat::gdi::GlyphCache> cache = LiveFont(again.font())->glyphs;
  size_t most = 0, fetched = 0;
  for (UINT lead = 0x88; lead <= 0x98 && fetched < 2000; ++lead)
    for (UINT trail = 0x40; trail <= 0xFC && fetched < 2000; ++trail) {
      if (trail == 0x7F || Fetch(again.dc(), lead << 8 | trail).queried == GDI_ERROR) continue;
      ++fetched;
      most = std::max(most, cache->bytes);
    }
  EXPECT_EQ(fetched, 2000u);
  EXPECT_GT(most, size_t(900) << 10);
  EXPECT_LE(most, size_t(1) << 20);
}

}  // namespace
