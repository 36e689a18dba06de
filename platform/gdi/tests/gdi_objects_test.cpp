// Device contexts and font objects: selection, deletion, the stock font, face matching and
// bad handles.
#include <unistd.h>

#include "gdi/gdi_internal.h"
#include "gdi_test_util.h"

namespace {

using namespace gdi_test;

TEST(GdiObjects, SelectObjectReturnsThePreviousFont) {
  HDC dc = GetDC(TestWindow());
  ASSERT_NE(dc, nullptr);
  // A new context holds the stock system font, which works like any other.
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  EXPECT_NE(Fetch(dc, Code("あ")).queried, GDI_ERROR);

  HFONT a = Font(20, "ＭＳ ゴシック"), b = Font(-30, "ＭＳ 明朝");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  HGDIOBJ stock = SelectObject(dc, a);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(dc, b), a);
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_GT(tm.tmHeight, 30);  // b's em is 30 pixels
  EXPECT_EQ(SelectObject(dc, b), b);  // selecting the selected font again
  EXPECT_EQ(SelectObject(dc, stock), b);
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);

  // A second context has its own selection.
  HDC other = GetDC(TestWindow());
  ASSERT_NE(other, dc);
  EXPECT_EQ(SelectObject(other, a), stock);
  EXPECT_EQ(SelectObject(dc, a), stock);
  EXPECT_EQ(SelectObject(other, stock), a);
  EXPECT_EQ(SelectObject(dc, stock), a);
  EXPECT_EQ(ReleaseDC(TestWindow(), other), 1);

  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(ReleaseDC(TestWindow(), dc), 1);
}

TEST(GdiObjects, DeleteObjectRefusesASelectedFont) {
  HDC dc = GetDC(TestWindow());
  HFONT font = Font(20, "MS ゴシック", DEFAULT_CHARSET, 10);
  HGDIOBJ stock = SelectObject(dc, font);
  // Selected: not deleted, and it keeps working.
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_NE(Fetch(dc, Code("漢")).queried, GDI_ERROR);
  EXPECT_EQ(SelectObject(dc, stock), font);
  EXPECT_TRUE(DeleteObject(font));
  // Dead handle: no longer selectable or deletable.
  EXPECT_EQ(SelectObject(dc, font), nullptr);
  EXPECT_FALSE(DeleteObject(font));
  // The stock font is never deleted.
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_NE(Fetch(dc, 'A').queried, GDI_ERROR);
  // A context is no font, and releasing it selects nothing away from other contexts.
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_EQ(ReleaseDC(TestWindow(), dc), 1);
}

TEST(GdiObjects, ReleaseDCChecksTheWindow) {
  HWND other = reinterpret_cast<HWND>(uintptr_t(0x777));
  HDC dc = GetDC(TestWindow());
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HFONT font = Font(17, "ＭＳ ゴシック");
  SelectObject(dc, font);
  EXPECT_EQ(ReleaseDC(other, dc), 0);
  EXPECT_EQ(ReleaseDC(TestWindow(), dc), 1);
  EXPECT_EQ(ReleaseDC(TestWindow(), dc), 0);
  // Releasing the context it was selected into lets the font go.
  EXPECT_TRUE(DeleteObject(font));
  TEXTMETRICA tm{};
  EXPECT_FALSE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(GdiObjects, BadRequestsAndHandles) {
  HDC dc = GetDC(TestWindow());
  HFONT font = Font(20, "ＭＳ ゴシック");
  TEXTMETRICA tm{};
  const std::string face = plat::Utf8ToCp932("ＭＳ ゴシック");
  const char* f = face.c_str();
  // What is not implemented, or impossible, is refused.
  EXPECT_EQ(CreateFontA(20, 0, 900, 900, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, f), nullptr);
  EXPECT_EQ(CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, 134 /* GB2312 */, 0, 0, 0, 0, f), nullptr);
  EXPECT_EQ(CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, 0x180, 0, 0, 0, 0, f), nullptr);
  EXPECT_EQ(CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 9 /* quality */, 0, f), nullptr);
  EXPECT_EQ(CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3 /* pitch */, f), nullptr);
  EXPECT_EQ(CreateFontA(1 << 20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, f), nullptr);
  EXPECT_EQ(CreateFontA(20, 0, 0, 0, 2000, 0, 0, 0, 1, 0, 0, 0, 0, f), nullptr);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  // Null and dead handles.
  EXPECT_EQ(SelectObject(nullptr, font), nullptr);
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(dc)), nullptr);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
  EXPECT_FALSE(GetTextMetricsA(dc, nullptr));
  EXPECT_EQ(ReleaseDC(TestWindow(), nullptr), 0);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(ReleaseDC(TestWindow(), dc), 1);
}

TEST(GdiObjects, CreateFontIndirectTakesAFaceNameWithoutTerminator) {
  LOGFONTA lf{};
  lf.lfHeight = 17;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  memset(lf.lfFaceName, 'Z', sizeof lf.lfFaceName);  // 32 bytes, no terminator
  FontDC fdc(CreateFontIndirectA(&lf));
  ASSERT_NE(fdc.font(), nullptr);
  EXPECT_EQ(fdc.Metrics().tmHeight, 17);
}

// Each face name the game and its data use, and names no font has, with the family chosen.
TEST(GdiFaceMatching, NamesMapToInstalledFaces) {
  struct Case {
    const char* name;
    DWORD charSet;
    const char* family;  // null: any face that has the character below
    const char* probe;
  } cases[] = {
      {"ＭＳ ゴシック", SHIFTJIS_CHARSET, "IPAGothic", "あ"},
      {"MS ゴシック", DEFAULT_CHARSET, "IPAGothic", "あ"},
      {"MS Gothic", SHIFTJIS_CHARSET, "IPAGothic", "あ"},
      {"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET, "IPAPGothic", "あ"},
      {"MS PGothic", DEFAULT_CHARSET, "IPAPGothic", "あ"},
      {"ＭＳ 明朝", SHIFTJIS_CHARSET, "IPAMincho", "あ"},
      {"MS Mincho", SHIFTJIS_CHARSET, "IPAMincho", "あ"},
      {"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, "IPAPMincho", "あ"},
      {"", SHIFTJIS_CHARSET, nullptr, "あ"},
      {"No Such Face 42", SHIFTJIS_CHARSET, nullptr, "あ"},
      {"存在しない書体", DEFAULT_CHARSET, nullptr, "漢"},
      {"No Such Face 42", ANSI_CHARSET, nullptr, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontDC fdc(Font(20, c.name, c.charSet));
    ASSERT_NE(fdc.font(), nullptr);
    plat::gdi::Font* f = plat::gdi::LiveFont(fdc.font());
    ASSERT_NE(f, nullptr);
    if (c.family) {
      EXPECT_EQ(f->choice.family, c.family);
    }
    EXPECT_EQ(access(f->choice.file.c_str(), R_OK), 0);
    FT_UInt gi = 0;
    char32_t ch = plat::Cp932CharToUnicode(uint16_t(Code(c.probe)));
    EXPECT_EQ(plat::gdi::FaceForChar(f, ch, &gi), &f->primary) << "not in the font's own face";
    Fetched g = Fetch(fdc.dc(), Code(c.probe));
    EXPECT_GT(g.queried, 0u);
    EXPECT_NE(g.queried, GDI_ERROR);
  }
}

}  // namespace
