// Text drawn into images with FreeType from the system's installed fonts.
#pragma once
#include <string>

#include "image.hpp"

namespace dd {

enum class FontFace { kSans, kSansBold, kSerifBold, kGothic };

class Font {
 public:
  explicit Font(FontFace face);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // Draws UTF-8 text with its baseline at y, starting at x; returns the advance in pixels.
  float Draw(Image& img, const std::string& utf8, float x, float y, float sizePx, Color c,
             Blend mode = Blend::kOver);
  float Measure(const std::string& utf8, float sizePx);
  // Draws centred on cx.
  void DrawCentred(Image& img, const std::string& utf8, float cx, float y, float sizePx, Color c);
  // Glyph width as a share of their height for what is drawn and measured next (1: the
  // face's own shapes, below 1: condensed).
  void SetWidthScale(float scale) { widthScale_ = scale; }

 private:
  float Run(Image* img, const std::string& utf8, float x, float y, float sizePx, Color c, Blend mode);
  void* lib_ = nullptr;
  void* face_ = nullptr;
  float widthScale_ = 1;
};

}  // namespace dd
