/*
 * Turns UTF-8 text into glyph bitmaps with FreeType and blends them into an Image. Drawing and
 * measuring share Run, so a measured width equals the advance of the same text drawn at the same
 * size and width scale. Run sets the size on the one face at each call, so a Font must not be used
 * from two threads at once.
 */
#include "font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace dd {

namespace {

const char* FacePath(FontFace f) {
  switch (f) {
    case FontFace::kSans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    case FontFace::kSansBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    case FontFace::kSerifBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    case FontFace::kGothic: return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  }
  return "";
}

// Decodes one UTF-8 sequence at s[i], advancing i.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow, and the shifted mask drops its length bits. E9 A3
  // 9B has two more, keeps 9 from the lead and yields U+98DB.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

}  // namespace

Font::Font(FontFace face) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType did not start");
  FT_Face f;
  if (FT_New_Face(lib, FacePath(face), 0, &f)) {
    // The destructor does not run when a constructor throws, so the library is released here.
    FT_Done_FreeType(lib);
    throw std::runtime_error(std::string("font not found: ") + FacePath(face) +
                             " (tools/install-deps installs it)");
  }
  lib_ = lib;
  face_ = f;
}

Font::~Font() {
  // The face belongs to the library and must go first.
  FT_Done_Face(static_cast<FT_Face>(face_));
  FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

float Font::Run(Image* img, const std::string& utf8, float x, float y, float sizePx, Color c, Blend mode) {
  FT_Face f = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(sizePx * widthScale_ + 0.5f), static_cast<FT_UInt>(sizePx + 0.5f));
  float pen = x;
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = NextCodePoint(utf8, i);
    // A character that fails to load is skipped and adds no advance.
    if (FT_Load_Char(f, cp, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = f->glyph;
    if (img) {
      // pen keeps its fraction and only the placement is rounded, so errors do not add up along
      // the text. bitmap_top counts upwards from the baseline, rows count downwards, hence the
      // minus.
      int ox = static_cast<int>(pen + 0.5f) + g->bitmap_left, oy = static_cast<int>(y + 0.5f) - g->bitmap_top;
      for (unsigned r = 0; r < g->bitmap.rows; ++r)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          unsigned char v = g->bitmap.buffer[r * g->bitmap.pitch + col];
          if (v) img->Put(ox + static_cast<int>(col), oy + static_cast<int>(r), c, v / 255.0f, mode);
        }
    }
    // The advance is in 1/64 pixel: 640 means 10 pixels.
    pen += g->advance.x / 64.0f;
  }
  return pen - x;
}

float Font::Draw(Image& img, const std::string& utf8, float x, float y, float sizePx, Color c, Blend mode) {
  return Run(&img, utf8, x, y, sizePx, c, mode);
}

float Font::Measure(const std::string& utf8, float sizePx) { return Run(nullptr, utf8, 0, 0, sizePx, {}, Blend::kOver); }

void Font::DrawCentred(Image& img, const std::string& utf8, float cx, float y, float sizePx, Color c) {
  Draw(img, utf8, cx - Measure(utf8, sizePx) / 2, y, sizePx, c);
}

}  // namespace dd
