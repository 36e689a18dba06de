// The screenshots of headless game runs, read back for tests: an RGBA picture and the
// shares of a rectangle's pixels that pass a colour test.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Copies a file; false when it cannot be read or written.
inline bool CopyFile(const std::string& from, const std::string& to) {
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buf[65536];
  for (size_t n; ok && (n = fread(buf, 1, sizeof buf, in)) > 0;) ok = fwrite(buf, 1, n, out) == n;
  fclose(in);
  if (out) ok = fclose(out) == 0 && ok;
  return ok;
}

// A screenshot against its reference picture refDir/name.png. The tolerance is the scene
// tests' own: a pixel is off when a channel differs by more than 48, and the picture
// matches when at most 0.5 % of its pixels are off and the mean difference is at most 2 per
// channel (software rendering may move an edge by a pixel, nothing more). On a mismatch the
// shot and the reference are both left in failDir as name-actual.png and
// name-expected.png. With renewVariable set to 1 in the environment the shot becomes the
// reference instead (look at it before committing it). Empty on a match, else the reason.
inline std::string CompareWithReference(const std::string& shotPath, const std::string& refDir,
                                        const std::string& name, const std::string& failDir,
                                        const char* renewVariable) {
  const std::string ref = refDir + "/" + name + ".png";
  const char* renew = getenv(renewVariable);
  if (renew && std::string(renew) == "1" && !CopyFile(shotPath, ref)) return "cannot write " + ref;
  Image shot, want;
  if (!ReadPng(shotPath, &shot)) return "no screenshot " + shotPath;
  if (!ReadPng(ref, &want)) return "no reference " + ref;
  char why[256];
  if (shot.width != want.width || shot.height != want.height) {
    snprintf(why, sizeof why, "%s: %d x %d, the reference is %d x %d", name.c_str(), shot.width,
             shot.height, want.width, want.height);
  } else {
    size_t off = 0;
    double sum = 0;
    const size_t n = size_t(want.width) * want.height;
    for (size_t i = 0; i < n; ++i) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        int d = std::abs(int(want.rgba[i * 4 + c]) - int(shot.rgba[i * 4 + c]));
        worst = std::max(worst, d);
        sum += d;
      }
      off += worst > 48;
    }
    double mean = sum / (3.0 * n);
    if (off * 200 <= n && mean <= 2.0) return "";
    snprintf(why, sizeof why, "%s: %zu of %zu pixels off, mean difference %.2f", name.c_str(), off,
             n, mean);
  }
  CopyFile(shotPath, failDir + "/" + name + "-actual.png");
  CopyFile(ref, failDir + "/" + name + "-expected.png");
  return std::string(why) + " (" + name + "-actual.png and -expected.png are in " + failDir + ")";
}

}  // namespace screen
