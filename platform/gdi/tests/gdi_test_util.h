// Shared helpers of the GDI tests: a device context, fonts by UTF-8 face name, glyph fetches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat.h"
#include "windows.h"

namespace gdi_test {

inline HWND TestWindow() { return reinterpret_cast<HWND>(uintptr_t(0x5A5A0)); }

inline const MAT2& Identity() {
  static const MAT2 m = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  return m;
}

// A font with the face named in UTF-8 (turned into CP932 as the game would pass it).
inline HFONT Font(int height, const char* utf8Face, DWORD charSet = SHIFTJIS_CHARSET,
                  int width = 0, int weight = FW_NORMAL, DWORD italic = FALSE) {
  std::string face = plat::Utf8ToCp932(utf8Face);
  return CreateFontA(height, width, 0, 0, weight, italic, FALSE, FALSE, charSet,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH,
                     face.c_str());
}

// One character as the game names it: its CP932 code.
inline UINT Code(const char* utf8Char) {
  std::string s = plat::Utf8ToCp932(utf8Char);
  return s.size() == 2 ? (UINT(uint8_t(s[0])) << 8) | uint8_t(s[1]) : uint8_t(s[0]);
}

struct Fetched {
  DWORD queried = 0;  // result of the size query
  DWORD fetched = 0;  // result of the fetch
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;
};

// The size query and the fetch, as the message layer makes them.
inline Fetched Fetch(HDC dc, UINT code, UINT format = GGO_GRAY8_BITMAP) {
  Fetched f;
  GLYPHMETRICS probe{};
  f.queried = GetGlyphOutlineA(dc, code, format, &probe, 0, nullptr, &Identity());
  if (f.queried == GDI_ERROR) return f;
  f.bits.assign(f.queried, 0xEE);
  f.fetched = GetGlyphOutlineA(dc, code, format, &f.gm, f.queried,
                               f.bits.empty() ? nullptr : f.bits.data(), &Identity());
  return f;
}

// A device context of its own with the font selected; frees both at the end.
class FontDC {
 public:
  explicit FontDC(HFONT font) : font_(font), dc_(GetDC(TestWindow())) {
    if (font_) old_ = SelectObject(dc_, font_);
  }
  ~FontDC() {
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
    ReleaseDC(TestWindow(), dc_);
  }
  HDC dc() const { return dc_; }
  HFONT font() const { return font_; }
  TEXTMETRICA Metrics() const {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc_, &tm));
    return tm;
  }

 private:
  HFONT font_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace gdi_test
