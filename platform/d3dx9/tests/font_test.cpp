// Font objects: created from the stage's LOGFONT (and from an unknown face), text measured
// and drawn in its colour on the offscreen device.
#include "device_fixture.h"

#include <cstring>

using d3dxtest::DeviceTest;

namespace {

// The stage's font: 17 pixels, normal weight, Shift-JIS, face "ＭＳ ゴシック" in code page 932.
LOGFONTA StageFont(const char* face) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  lf.lfHeight = 17;
  lf.lfWeight = 400;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

}  // namespace

class FontTest : public DeviceTest {};

TEST_F(FontTest, CreatesFromTheStageLogfontAndAnyFace) {
  for (const char* face : {kMsGothic, "No Such Face At All"}) {
    LOGFONTA lf = StageFont(face);
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(dev_, &lf, &font), D3D_OK) << face;
    LOGFONTA back{};
    font->GetLogFont(&back);
    EXPECT_EQ(memcmp(&back, &lf, sizeof lf), 0);
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    EXPECT_EQ(font->Release(), 0u);
  }
  ID3DXFont* font = nullptr;
  EXPECT_EQ(D3DXCreateFontIndirect(dev_, nullptr, &font), D3DERR_INVALIDCALL);
}

TEST_F(FontTest, DrawTextMeasuresAndDrawsInItsColour) {
  LOGFONTA lf = StageFont(kMsGothic);
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirect(dev_, &lf, &font), D3D_OK);
  RECT r = {4, 4, 4, 4};
  // "AB" and a two-byte character (あ, 0x82A0) on one line.
  const char text[] = "AB\x82\xA0";
  int h = font->DrawTextA(text, -1, &r, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_GT(h, 10);
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_GT(r.right - r.left, 20);  // two half-width letters and one full-width one
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  RECT box = {4, 4, 60, 40};
  EXPECT_EQ(font->DrawTextA(text, -1, &box, DT_LEFT | DT_TOP, 0xFFFF0000), h);
  dev_->EndScene();
  std::vector<uint32_t> fb = ReadBack();
  int red = 0, other = 0;
  for (int y = 0; y < int(kSize); ++y)
    for (int x = 0; x < int(kSize); ++x) {
      uint32_t c = fb[y * kSize + x] & 0xFFFFFF;
      if (c == 0) continue;
      bool inBox = x >= 4 && x < 60 && y >= 4 && y < 40;
      if (inBox && (c & 0xFFFF) == 0) ++red; else ++other;
    }
  EXPECT_GT(red, 20);   // glyph pixels, in red only, inside the rectangle
  EXPECT_EQ(other, 0);
  EXPECT_EQ(font->DrawTextA(text, -1, &box, DT_EXPANDTABS, 0xFFFFFFFF), 0);  // refused flag
  font->Release();
}
