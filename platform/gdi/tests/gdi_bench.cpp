// Glyphs at height 20 fetched as the message layer fetches them: a size query, an
// allocation and a fetch per glyph.
// - FirstUseVsFreeType: 500 distinct kanji that no cache holds yet, against FreeType's own
//   load and render of the same glyphs of the same face at the same size (its own library
//   and face, in this process), in turn; reports both medians (the thread's processor
//   time) and their ratio.
// - MessageWindowWarm: a 500-character window again with the same font.
// - MessageWindowNewFont: a new font for every window, as a message layer made for each
//   scene does it: the glyphs come from the cache of the same face, size and style.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "gdi/gdi_internal.h"
#include "plat.h"
#include "windows.h"

namespace {

const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

std::vector<UINT> WindowText() {
  const std::string line = plat::Utf8ToCp932(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
      "した所でニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを"
      "見た。しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。");
  std::vector<UINT> codes;
  while (codes.size() < 500)
    for (size_t i = 0; i < line.size() && codes.size() < 500;) {
      UINT c = uint8_t(line[i++]);
      if (plat::IsCp932LeadByte(uint8_t(c))) c = c << 8 | uint8_t(line[i++]);
      codes.push_back(c);
    }
  return codes;
}

// 500 distinct kanji: the first of the JIS level-1 rows, in CP932.
std::vector<UINT> DistinctKanji() {
  std::vector<UINT> codes;
  for (UINT lead = 0x88; codes.size() < 500; ++lead)
    for (UINT trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && codes.size() < 500; ++trail)
      if (trail != 0x7F) codes.push_back(lead << 8 | trail);
  return codes;
}

HFONT MessageFont() {
  std::string face = plat::Utf8ToCp932("MS ゴシック");
  return CreateFontA(20, 10, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, face.c_str());
}

void RenderWindow(HDC dc, const std::vector<UINT>& codes) {
  for (UINT c : codes) {
    GLYPHMETRICS gm;
    DWORD n = GetGlyphOutlineA(dc, c, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity);
    if (n == GDI_ERROR) continue;
    std::vector<uint8_t> bits(n);
    benchmark::DoNotOptimize(
        GetGlyphOutlineA(dc, c, GGO_GRAY8_BITMAP, &gm, n, bits.data(), &kIdentity));
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// This thread's processor time for f: on a shared machine the wall clock also counts the
// time other processes had the core.
template <class F>
double TimeMs(F f) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
  };
  const double t0 = now();
  f();
  return now() - t0;
}

void BM_FirstUseVsFreeType(benchmark::State& state) {
  const std::vector<UINT> codes = DistinctKanji();
  std::vector<char32_t> chars;
  for (UINT c : codes) chars.push_back(plat::Cp932CharToUnicode(uint16_t(c)));
  HDC dc = GetDC(nullptr);
  // FreeType on its own: the face the font matched, at the em the font rasterises.
  HFONT probe = MessageFont();
  const plat::gdi::Font* f = plat::gdi::LiveFont(probe);
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (!f || FT_Init_FreeType(&lib) != 0 ||
      FT_New_Face(lib, f->choice.file.c_str(), f->choice.index, &face) != 0 ||
      FT_Set_Char_Size(face, FT_F26Dot6(f->emPxX * 64), FT_F26Dot6(f->emPx * 64), 72, 72) != 0) {
    state.SkipWithError("no face");
    return;
  }
  DeleteObject(probe);
  std::vector<double> ours, freetype;
  for (auto _ : state) {
    HFONT font = MessageFont();
    HGDIOBJ old = SelectObject(dc, font);
    plat::gdi::DropUnusedGlyphCaches();  // the glyphs are new to every cache
    ours.push_back(TimeMs([&] { RenderWindow(dc, codes); }));
    SelectObject(dc, old);
    DeleteObject(font);
    freetype.push_back(TimeMs([&] {
      for (char32_t ch : chars) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) == 0)
          FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      }
    }));
  }
  const double o = Median(ours), r = Median(freetype);
  state.counters["ours_ms"] = o;
  state.counters["freetype_ms"] = r;
  state.counters["ratio"] = r > 0 ? o / r : 0.0;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_FirstUseVsFreeType)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MessageWindowWarm(benchmark::State& state) {
  const std::vector<UINT> codes = WindowText();
  HDC dc = GetDC(nullptr);
  HFONT font = MessageFont();
  HGDIOBJ old = SelectObject(dc, font);
  RenderWindow(dc, codes);
  for (auto _ : state) RenderWindow(dc, codes);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_MessageWindowWarm)->Unit(benchmark::kMillisecond);

void BM_MessageWindowNewFont(benchmark::State& state) {
  const std::vector<UINT> codes = WindowText();
  HDC dc = GetDC(nullptr);
  for (auto _ : state) {
    HFONT font = MessageFont();
    HGDIOBJ old = SelectObject(dc, font);
    RenderWindow(dc, codes);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
}
BENCHMARK(BM_MessageWindowNewFont)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
