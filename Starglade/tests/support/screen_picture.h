// The game's screenshots told apart by colour: the shares of a rectangle's pixels that pass a
// colour test, and the colours of the HUD and the dialogues.
#pragma once

#include <cstdint>

#include "testsupport/picture.h"

namespace screen {

using testsupport::Picture;

// Share of the pixels in the rectangle for which the test holds.
template <typename F>
double Share(const Picture& im, int x0, int y0, int x1, int y1, F test) {
  int hit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (test(im.At(x, y))) ++hit;
  return all ? double(hit) / all : 0.0;
}

// Share of the pixels in the rectangle that are not black.
inline double Lit(const Picture& im, int x0, int y0, int x1, int y1) {
  return Share(im, x0, y0, x1, y1, [](uint32_t c) { return c != 0; });
}

// The colours the HUD and the dialogues are told by.
// The cyan of the energy bar's liquid; the empty tube shows the sky through it.
inline bool Liquid(uint32_t c) { return ((c >> 16) & 0xFF) < 150 && ((c >> 8) & 0xFF) > 190; }
// The dark blue fill of a dialogue box.
inline bool BoxFill(uint32_t c) {
  return ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 130;
}

}  // namespace screen
