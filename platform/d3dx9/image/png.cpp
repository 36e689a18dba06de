// PNG through libpng: every colour type and depth to 8-bit BGRA (palette and grey expanded,
// tRNS turned into alpha, 16-bit scaled), and a file gamma (gAMA) corrected to a display
// gamma of 2.2.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Decodes a PNG from memory straight into the image's ARGB buffer. DecodePng sets up the reader
// and the row-pointer vector, and Decode runs libpng over them. One PngReader serves as both the
// I/O and the error pointer: ReadFn advances pos through the data, and ErrorFn leaves its message
// there before jumping back to the setjmp in Decode. The transforms must all be set between
// reading the header and png_read_update_info, which fixes the row layout that the buffer relies
// on.
struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char error[200];
};

void ReadFn(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction cannot wrap, and comparing this way avoids overflow
  // in pos + n.
  if (n > r->size - r->pos) png_error(png, "file is truncated");
  memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

void ErrorFn(png_structp png, png_const_charp msg) {
  auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
  // The text is copied, cut to 199 characters if need be, so that it is still there after the
  // jump.
  snprintf(r->error, sizeof r->error, "%s", msg);
  png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp) {}

constexpr double kDisplayGamma = 2.2;

// The body that may longjmp: only plain locals here; the vectors belong to the caller.
bool Decode(PngReader* r, Image* img, std::vector<png_bytep>* rows, std::string* why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, ErrorFn, WarningFn);
  if (!png) {
    *why = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "out of memory";
    return false;
  }
  // From here on, libpng errors and the png_error calls below land in this branch. `png` and
  // `info` are not changed after it until the final destroy, so their values hold after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = std::string("corrupt PNG: ") + r->error;
    return false;
  }
  png_set_read_fn(png, r, ReadFn);
  // This limits each side only; the total pixel count is tested below, before the buffer is sized.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;

  switch (colour) {
    case PNG_COLOR_TYPE_PALETTE: img->srcFormat = srcfmt::P8; break;
    case PNG_COLOR_TYPE_GRAY: img->srcFormat = depth == 16 ? srcfmt::L16 : srcfmt::L8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: img->srcFormat = srcfmt::A8L8; break;
    case PNG_COLOR_TYPE_RGB: img->srcFormat = depth == 16 ? srcfmt::A16B16G16R16 : srcfmt::R8G8B8; break;
    default: img->srcFormat = depth == 16 ? srcfmt::A16B16G16R16 : srcfmt::A8R8G8B8; break;
  }
  // Transparency from tRNS turns RGB and 8-bit-or-less grey into A8R8G8B8 in the report. Palette
  // and 16-bit formats keep their own value.
  if (alpha && (img->srcFormat == srcfmt::R8G8B8 || img->srcFormat == srcfmt::L8))
    img->srcFormat = srcfmt::A8R8G8B8;
  img->hasAlpha = alpha;

  // A file gamma of 0.45455 times 2.2 is about 1, so little changes. Linear data with gamma 1.0 is
  // brightened: 0.5 becomes 0.5 ^ (1 / 2.2), about 0.73. Without gAMA the samples are left alone.
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0)
    png_set_gamma(png, kDisplayGamma, fileGamma);
  png_set_expand(png);                // palette -> RGB, grey < 8 bits -> 8, tRNS -> alpha
  png_set_scale_16(png);
  // Palette images have the colour bit set, so they skip this; the expansion above already makes
  // them RGB.
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);                   // little-endian B, G, R, A reads as ARGB in a DWORD
  // Applies only to rows that have no alpha after expansion, giving them an opaque fourth byte.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows are written directly into 32-bit pixels, so any other width would misplace them or
  // run past the buffer.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");

  if (w == 0 || h == 0 || uint64_t(w) * h > kMaxImagePixels)
    png_error(png, "image size is beyond the loader's limit");
  img->width = w;
  img->height = h;
  img->argb.assign(size_t(w) * h, 0);
  rows->resize(h);
  // libpng gets pointers to all rows at once, which lets png_read_image make several passes over
  // an interlaced image.
  for (png_uint_32 y = 0; y < h; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(img->argb.data() + size_t(y) * w);
  png_read_image(png, rows->data());
  // Reads the chunks after the pixels, so a file cut off there also fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* img, std::string* why) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "BGRA bytes read as ARGB words");
  PngReader r{data, size, 0, {}};
  std::vector<png_bytep> rows;
  img->fileFormat = FileFormat::Png;
  return Decode(&r, img, &rows, why);
}

}  // namespace d3dx
