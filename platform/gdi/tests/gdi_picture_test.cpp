// One line of Japanese text drawn through GetTextMetricsA and GetGlyphOutlineA, placed as the
// message layer places glyphs, and compared with a reference picture this code rendered.
// STARGLADE_UPDATE_REFERENCE=1 rewrites the reference.
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gdi_test_util.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

using namespace gdi_test;

constexpr int kWidth = 420, kHeight = 28;
const char* kReference = STARGLADE_SOURCE_DIR "/platform/gdi/tests/data/text-line.png";

std::vector<uint8_t> RenderLine(const char* utf8) {
  std::vector<uint8_t> grey(kWidth * kHeight, 0);
  FontDC f(Font(20, "MS ゴシック", DEFAULT_CHARSET, 10));  // the message layer's font
  const TEXTMETRICA tm = f.Metrics();
  const std::string text = plat::Utf8ToCp932(utf8);
  int pen = 0;
  for (size_t i = 0; i < text.size();) {
    UINT code = uint8_t(text[i++]);
    if (plat::IsCp932LeadByte(uint8_t(code)) && i < text.size()) code = code << 8 | uint8_t(text[i++]);
    Fetched g = Fetch(f.dc(), code);
    EXPECT_NE(g.queried, GDI_ERROR) << std::hex << code;
    const UINT pitch = (g.gm.gmBlackBoxX + 3) & ~3u;
    for (UINT y = 0; y < g.gm.gmBlackBoxY; ++y)
      for (UINT x = 0; x < g.gm.gmBlackBoxX; ++x) {
        int px = pen + g.gm.gmptGlyphOrigin.x + int(x);
        int py = tm.tmAscent - g.gm.gmptGlyphOrigin.y + int(y);
        if (px >= 0 && px < kWidth && py >= 0 && py < kHeight)
          grey[py * kWidth + px] = uint8_t((g.bits[y * pitch + x] * 255 + 32) / 64);
      }
    pen += g.gm.gmCellIncX;
  }
  return grey;
}

TEST(GdiPicture, JapaneseLineMatchesTheReference) {
  std::vector<uint8_t> actual = RenderLine("メッセージ表示：漢字とかな、ABC xyz。");
  // The picture rendered is kept for a look when the comparison fails.
  testsupport::TempFolder folder("gdi-picture");
  folder.KeepOnFailure();
  const std::string out = (folder / "text-line.png").string();
  const testsupport::Picture rendered{kWidth, kHeight, 1, actual};
  ASSERT_TRUE(testsupport::WritePicture(out, rendered));
  if (getenv("STARGLADE_UPDATE_REFERENCE")) {
    ASSERT_TRUE(testsupport::WritePicture(kReference, rendered));
  }

  testsupport::Picture reference = testsupport::ReadPicture(kReference, testsupport::Layout::Grey);
  ASSERT_TRUE(reference.width == kWidth && reference.height == kHeight) << kReference;
  const std::vector<uint8_t>& expected = reference.bytes;
  // Small differences between FreeType versions' anti-aliasing are tolerated; a glyph in
  // the wrong place, at another size or missing is not.
  double sum = 0;
  int far = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    int d = std::abs(int(actual[i]) - int(expected[i]));
    sum += d;
    far += d > 96;
  }
  const double mean = sum / actual.size();
  EXPECT_LT(mean, 3.0) << "rendered: " << out << ", reference: " << kReference;
  EXPECT_LT(far, int(actual.size() / 200)) << "rendered: " << out;
}

}  // namespace
