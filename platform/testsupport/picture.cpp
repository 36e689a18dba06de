/*
 * Reads and writes PNG files through libpng's simplified API and judges a screenshot against a
 * stored reference. In each read the header comes first, then the wanted pixel format is set, and
 * libpng converts to it while decoding. CompareWithReference loads both files as RGB through
 * ReadPicture, counts strongly differing pixels and averages the differences, and returns the
 * reason for a mismatch as text.
 */
#include "testsupport/picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

bool ReadPicture(const fs::path& file, Picture* out, Layout layout) {
  *out = Picture{};
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format as well as
  // from width and height.
  image.format = layout == Layout::Rgb ? PNG_FORMAT_RGB
                 : layout == Layout::Rgba ? PNG_FORMAT_RGBA
                                          : PNG_FORMAT_GRAY;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // out is filled after the decoding has succeeded, so a failed read leaves the empty picture set
  // at the top.
  out->width = int(image.width);
  out->height = int(image.height);
  out->channels = int(PNG_IMAGE_PIXEL_CHANNELS(image.format));
  out->bytes = std::move(bytes);
  return true;
}

Picture ReadPicture(const fs::path& file, Layout layout) {
  Picture p;
  ReadPicture(file, &p, layout);
  return p;
}

bool WritePicture(const fs::path& file, const Picture& p) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = unsigned(p.width);
  img.height = unsigned(p.height);
  img.format = p.channels == 4 ? PNG_FORMAT_RGBA : p.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // libpng is given no buffer length, so the size is checked here: a 2 x 2 RGB picture must hold
  // exactly 12 bytes. The row stride of 0 below means rows without padding.
  if (p.channels < 1 || p.bytes.size() != size_t(p.width) * p.height * p.channels) return false;
  return png_image_write_to_file(&img, file.c_str(), 0, p.bytes.data(), 0, nullptr) != 0;
}

// Pads to six digits, so 7 gives frame-000007.png and the names sort in frame order up to 999999.
std::string ShotName(int frame) {
  char name[32];
  snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

bool ReadArgbPng(const fs::path& file, int w, int h, std::vector<uint32_t>* argb) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
  img.format = PNG_FORMAT_BGRA;  // bytes B G R A: an ARGB word on a little-endian machine
  if (img.width != unsigned(w) || img.height != unsigned(h)) {
    // Reading the header made libpng allocate its state; leaving before the decoding means freeing
    // it here. argb is untouched at this point.
    png_image_free(&img);
    return false;
  }
  argb->assign(size_t(w) * h, 0);
  return png_image_finish_read(&img, nullptr, argb->data(), w * 4, nullptr) != 0;
}

// argb must hold at least w * h words, since libpng reads that many from it.
bool WriteArgbPng(const fs::path& file, int w, int h, const std::vector<uint32_t>& argb) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = unsigned(w);
  img.height = unsigned(h);
  img.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&img, file.c_str(), 0, argb.data(), w * 4, nullptr) != 0;
}

std::string CompareWithReference(const fs::path& shotPath, const fs::path& refDir,
                                 const std::string& name, const fs::path& failDir,
                                 const char* renewVariable) {
  const fs::path ref = refDir / (name + ".png");
  const char* renew = getenv(renewVariable);
  std::error_code ec;
  // A missing shot skips the renewal and is reported by the read below, so the old reference
  // survives. After a renewal the comparison still runs, now against the fresh copy.
  if (renew && std::string(renew) == "1" && fs::exists(shotPath) &&
      !fs::copy_file(shotPath, ref, fs::copy_options::overwrite_existing, ec))
    return "cannot write " + ref.string();
  Picture shot, want;
  if (!ReadPicture(shotPath, &shot)) return "no screenshot " + shotPath.string();
  if (!ReadPicture(ref, &want)) return "no reference " + ref.string();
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
        int d = std::abs(int(want.bytes[i * 3 + c]) - int(shot.bytes[i * 3 + c]));
        worst = std::max(worst, d);
        sum += d;
      }
      // The worst channel decides for the pixel: a difference of 48 still passes, 49 counts it as
      // off.
      off += worst > 48;
    }
    double mean = sum / (3.0 * n);
    // off * 200 <= n is the 0.5 % limit in whole numbers: 640 x 480 has 307200 pixels, so 1536 may
    // be off. The mean catches what the count can't: a picture 3 too bright in every channel has
    // no pixel off, but its mean of 3.0 fails.
    if (off * 200 <= n && mean <= 2.0) return "";
    snprintf(why, sizeof why, "%s: %zu of %zu pixels off, mean difference %.2f", name.c_str(), off,
             n, mean);
  }
  if (failDir.empty()) return why;
  // Errors from here on are ignored, so a failed copy never hides the mismatch itself.
  fs::create_directories(failDir, ec);
  fs::copy_file(shotPath, failDir / (name + "-actual.png"), fs::copy_options::overwrite_existing, ec);
  fs::copy_file(ref, failDir / (name + "-expected.png"), fs::copy_options::overwrite_existing, ec);
  return std::string(why) + " (" + name + "-actual.png and -expected.png are in " +
         failDir.string() + ")";
}

}  // namespace testsupport
