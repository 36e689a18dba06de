// Glyph text rendering: the alpha of each grey level in the text colour, Shift-JIS
// characters, wrapping by width with a fixed line pitch, clipping, and bad bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "quillet_internal.h"

namespace {

using layertest::LayerDeviceTest;
using quillet::GlyphAlpha;
using quillet::RenderText;

TEST(GlyphAlpha, GreyLevelsBecomeTheTextAlphaNeverBelowZero) {
  struct {
    uint32_t a, g, alpha;
  } cases[] = {{255, 64, 255}, {255, 1, 3}, {255, 32, 127}, {128, 64, 128},
               {128, 33, 4}, {128, 32, 0}, {128, 1, 0}, {0, 64, 0}};
  for (auto c : cases) EXPECT_EQ(GlyphAlpha(c.a, c.g), c.alpha) << c.a << " " << c.g;
}

// Lit texels of a rendered texture, and the extent of what they cover.
struct Ink {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool Lit(int x, int y) const { return (px[size_t(y) * w + x] >> 24) != 0; }
  // Rows with any lit texel among columns [x0, x1).
  std::vector<int> Rows(int x0, int x1) const {
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
      for (int x = x0; x < x1; ++x)
        if (Lit(x, y)) {
          out.push_back(y);
          break;
        }
    return out;
  }
  int RightmostLit() const {
    int r = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Lit(x, y)) r = std::max(r, x);
    return r;
  }
};

class GlyphText : public LayerDeviceTest {
 protected:
  void SetUp() override {
    LayerDeviceTest::SetUp();
    dc_ = GetDC(window_);
    // The message layer's default font: height 20, half as wide; full-width cells are 20.
    font_ = CreateFontA(20, 10, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "MS ゴシック");
    ASSERT_NE(font_, nullptr);
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
      ReleaseDC(window_, dc_);
    }
    LayerDeviceTest::TearDown();
  }
  Ink Render(const std::string& text, int w, int h, int wrap, D3DCOLOR color = 0xFFFFFFFF) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < h; ++y) memset(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, 0, size_t(w) * 4);
    t->UnlockRect(0);
    EXPECT_EQ(RenderText(t, text.c_str(), dc_, w, wrap, color), 1);
    Ink ink{w, h, ReadTexture(t)};
    t->Release();
    return ink;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(GlyphText, WrapsByWidthWithALinePitchOf24) {
  GLYPHMETRICS gm{};
  const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  ASSERT_NE(GetGlyphOutlineA(dc_, 0x82A0, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &id), GDI_ERROR);
  ASSERT_EQ(gm.gmCellIncX, 20) << "full-width cells of the default font";

  // Width 100: five cells of 20 fit, the sixth starts the next line, 24 pixels lower.
  const Ink six = Render("ああああああ", 128, 64, 100);
  const Ink one = Render("あ", 128, 64, 100);
  const std::vector<int> first = one.Rows(0, 20);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(six.Rows(100, 128).empty()) << "nothing beyond the wrap width";
  EXPECT_FALSE(six.Rows(80, 100).empty()) << "the fifth glyph is on the first line";
  std::vector<int> expected = first;
  for (int r : first) expected.push_back(r + 24);
  EXPECT_EQ(six.Rows(0, 20), expected) << "the sixth stands 24 pixels below the first";
  // Each glyph on the first line is the same picture 20 pixels along.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(six.Lit(x, y), six.Lit(x + 80, y)) << x << "," << y;
}

TEST_F(GlyphText, CharactersAndWhereTheTextEnds) {
  const Ink a = Render("あ", 64, 32, 64);
  const Ink i = Render("い", 64, 32, 64);
  EXPECT_NE(a.px, i.px) << "0x82A0 and 0x82A2 are different characters";
  struct {
    std::string text, same;
  } cases[] = {
      {"あ\nい", "あ"},                     // a line feed ends the text
      {std::string("あ") + "\x82", "あ"},   // a lead byte without its trail byte ends it
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text, 64, 32, 64).px, Render(c.same, 64, 32, 64).px) << c.text;
  // Half-width katakana are one byte each: two of them fill one full-width cell.
  const Ink kana = Render("\xB1\xB1", 64, 32, 64);
  EXPECT_FALSE(kana.Rows(0, 10).empty());
  EXPECT_FALSE(kana.Rows(10, 20).empty());
  EXPECT_TRUE(kana.Rows(20, 64).empty());
  // A space writes nothing and only moves the pen.
  const Ink spaced = Render(" あ", 64, 32, 64);
  EXPECT_TRUE(spaced.Rows(0, 9).empty());
  EXPECT_FALSE(spaced.Rows(10, 30).empty());
}

TEST_F(GlyphText, GreyLevelsBecomeAlphaInTheTextColour) {
  const Ink opaque = Render("漢字", 64, 32, 64, 0xFF20C080);
  uint32_t maxAlpha = 0;
  int lit = 0;
  for (uint32_t p : opaque.px)
    if (p >> 24) {
      ++lit;
      EXPECT_EQ(p & 0xFFFFFF, 0x20C080u);
      maxAlpha = std::max(maxAlpha, p >> 24);
    }
  EXPECT_GT(lit, 40);
  EXPECT_EQ(maxAlpha, 255u);
  // A half-transparent colour never wraps faint levels round to opaque.
  const Ink half = Render("漢字", 64, 32, 64, 0x80FFFFFF);
  for (size_t k = 0; k < half.px.size(); ++k) {
    ASSERT_LE(half.px[k] >> 24, 0x80u);
    if (opaque.px[k] >> 24 == 255) {
      EXPECT_EQ(half.px[k] >> 24, 0x80u);
    }
  }
}

TEST_F(GlyphText, TextBelowTheLastRowIsCutOff) {
  // Twelve lines into a texture two lines tall: the top holds exactly the first line.
  std::string many;
  for (int k = 0; k < 12; ++k) many += "あいう";
  const Ink cut = Render(many, 64, 32, 60);
  const Ink line = Render("あいう", 64, 32, 60);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(cut.Lit(x, y), line.Lit(x, y)) << x << "," << y;
  // Beyond texWidth nothing is written either.
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  RenderText(t, "あいうえお", dc_, 30, 1000, 0xFFFFFFFF);
  const std::vector<uint32_t> px = ReadTexture(t);
  for (int y = 0; y < 32; ++y)
    for (int x = 30; x < 64; ++x) ASSERT_EQ(px[size_t(y) * 64 + x] >> 24, 0u);
  t->Release();
}

}  // namespace
