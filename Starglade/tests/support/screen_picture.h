// The screenshots of headless game runs, read back for tests: an RGBA picture and the
// shares of a rectangle's pixels that pass a colour test.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace screen {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // 0xRRGGBB.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
};

inline bool ReadPng(const std::string& path, Image* out) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Share of the pixels in the rectangle for which the test holds.
template <typename F>
double Share(const Image& im, int x0, int y0, int x1, int y1, F test) {
  int hit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (test(im.At(x, y))) ++hit;
  return all ? double(hit) / all : 0.0;
}

// Share of the pixels in the rectangle that are not black.
inline double Lit(const Image& im, int x0, int y0, int x1, int y1) {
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
