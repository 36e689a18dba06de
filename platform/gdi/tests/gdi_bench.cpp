// A 500-character message window rendered glyph by glyph at height 20, as the message layer
// does it: a size query, an allocation and a fetch per glyph. "Warm" keeps the font (its
// glyphs are cached after the first pass); "Cold" makes a new font for every window.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

void BM_MessageWindowCold(benchmark::State& state) {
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
BENCHMARK(BM_MessageWindowCold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
