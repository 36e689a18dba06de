// Windows bitmaps: files with the "BM" header and packed DIBs (info header first). 1, 4 and
// 8 bits with a palette (also RLE8 and RLE4), 16 and 32 bits plain or with bit-field masks,
// 24 bits; bottom-up and top-down rows.
#include <bit>
#include <cstring>

#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Turns a bitmap in memory into ARGB pixels, top row first. DecodeBmp reads the info header,
// settles the channel masks or the palette, and finds where the pixels start before it sizes the
// image. Run-length data then passes through DecodeRle into an array of palette indices, while
// other layouts are unpacked row by row, with Channel scaling masked fields to 8 bits. Both routes
// put stored row y at H - 1 - y unless the height was negative. The little-endian readers check no
// bounds, so lengths must be tested before they are called.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// One bit-field mask. Get isolates the field, moves it down and scales it so that a full field
// gives 255: mask 0x07E0 has shift 5 and max 63, so a field of 32 becomes 32 * 255 / 63 = 129. A
// zero mask must return `absent` before the division, because max is then 0.
struct Channel {
  uint32_t mask = 0, shift = 0;
  uint64_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = uint32_t(std::countr_zero(m));
      max = (uint64_t(1) << std::popcount(m >> shift)) - 1;
    }
  }
  uint32_t Get(uint32_t px, uint32_t absent) const {
    if (!mask) return absent;
    return uint32_t(((px & mask) >> shift) * 255 / max);
  }
};

// Expands run-length encoded indices into idx (w * h, bottom-up rows as stored).
bool DecodeRle(const uint8_t* p, size_t n, bool four, uint32_t w, uint32_t h,
               std::vector<uint8_t>* idx, std::string* why) {
  size_t i = 0;
  uint32_t x = 0, y = 0;
  // Pixels outside the bitmap are dropped, yet x still advances, so a run that overshoots its row
  // does not wrap into the next one.
  auto put = [&](uint8_t v) {
    if (x < w && y < h) (*idx)[size_t(y) * w + x] = v;
    ++x;
  };
  while (true) {
    // Every command takes at least two bytes. Data that stops without an end-of-bitmap command
    // fails here, even if all rows are already filled.
    if (i + 2 > n) {
      *why = "RLE data is truncated";
      return false;
    }
    uint8_t count = p[i], value = p[i + 1];
    i += 2;
    // In an RLE4 run the two nibbles alternate, high one first: count 3 with value 0xA5 writes 10,
    // 5, 10.
    if (count > 0) {
      for (uint32_t k = 0; k < count; ++k)
        put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > n) {
        *why = "RLE delta is truncated";
        return false;
      }
      // A delta moves the position without writing, so skipped pixels keep the index 0 the caller
      // filled in.
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // Five RLE4 pixels take 3 bytes, padded to 4. Skipping only the 3 would put every later
      // command out of step.
      size_t bytes = four ? (value + 1) / 2 : value;
      size_t padded = (bytes + 1) & ~size_t(1);
      if (i + padded > n) {
        *why = "RLE absolute run is truncated";
        return false;
      }
      for (uint32_t k = 0; k < value; ++k)
        put(four ? ((k & 1) ? p[i + k / 2] & 0x0F : p[i + k / 2] >> 4) : p[i + k]);
      i += padded;
    }
    // y == h is still let through, because an end-of-line after the last row may come before the
    // end-of-bitmap command.
    if (y > h) return true;  // ran past the top: the rest cannot land anywhere
  }
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Image* img, std::string* why) {
  bool fileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
  img->fileFormat = fileHeader ? FileFormat::Bmp : FileFormat::Dib;
  size_t infoAt = fileHeader ? 14 : 0;
  if (size < infoAt + 4) {
    *why = "bitmap header is truncated";
    return false;
  }
  const uint8_t* info = data + infoAt;
  uint32_t hs = U32(info);
  if (hs != 12 && (hs < 40 || hs > 124)) {
    *why = "unknown bitmap header size " + std::to_string(hs);
    return false;
  }
  if (size < infoAt + hs) {
    *why = "bitmap header is truncated";
    return false;
  }
  // Held in 64 bits so that negating a height of -2147483648 does not overflow.
  int64_t w, h;
  uint32_t bpp, comp = kRgb, used = 0;
  if (hs == 12) {
    // The 12-byte header has unsigned 16-bit sides, so it cannot ask for top-down rows, and comp
    // and used keep their defaults.
    w = U16(info + 4);
    h = U16(info + 6);
    bpp = U16(info + 10);
  } else {
    w = int32_t(U32(info + 4));
    h = int32_t(U32(info + 8));
    bpp = U16(info + 14);
    comp = U32(info + 16);
    used = U32(info + 32);
  }
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0) {
    *why = "bitmap width is not positive";
    return false;
  }
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) {
    *why = "unsupported bitmap depth " + std::to_string(bpp);
    return false;
  }
  bool rle = comp == kRle8 || comp == kRle4;
  if ((comp == kRle8 && bpp != 8) || (comp == kRle4 && bpp != 4) ||
      ((comp == kBitfields || comp == kAlphaBitfields) && bpp != 16 && bpp != 32) ||
      (comp != kRgb && !rle && comp != kBitfields && comp != kAlphaBitfields)) {
    *why = "unsupported bitmap compression " + std::to_string(comp) + " at " +
           std::to_string(bpp) + " bits";
    return false;
  }

  // Masks: in the header from 52 bytes on, else right after a 40-byte header.
  size_t after = infoAt + hs;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (comp == kBitfields || comp == kAlphaBitfields) {
    if (hs >= 52) {
      for (int k = 0; k < 3; ++k) masks[k] = U32(info + 40 + 4 * k);
      if (hs >= 56) masks[3] = U32(info + 52);
    } else {
      size_t n = comp == kAlphaBitfields ? 4 : 3;
      if (size < after + 4 * n) {
        *why = "bitmap masks are truncated";
        return false;
      }
      for (size_t k = 0; k < n; ++k) masks[k] = U32(data + after + 4 * k);
      after += 4 * n;
    }
  } else if (bpp == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else if (bpp == 32 || bpp == 24) {
    // Plain 32-bit pixels: the fourth byte is unused, whatever a V4/V5 header says.
    masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
  }

  // Palette.
  uint32_t palette[256] = {};
  uint32_t palCount = 0;
  if (bpp <= 8) {
    uint32_t maxColours = 1u << bpp;
    // A count of 0 means a full palette, and one beyond what the depth can index is cut down, to
    // 16 at 4 bits for example.
    palCount = (used == 0 || used > maxColours) ? maxColours : used;
    size_t entry = hs == 12 ? 3 : 4;
    size_t avail = size > after ? (size - after) / entry : 0;
    // A palette cut short by the end of the data is accepted with the entries present; only a
    // wholly absent one is an error.
    if (avail < palCount) {
      if (avail == 0) {
        *why = "bitmap palette is missing";
        return false;
      }
      palCount = uint32_t(avail);
    }
    for (uint32_t k = 0; k < palCount; ++k) {
      const uint8_t* e = data + after + k * entry;
      palette[k] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    after += palCount * entry;
    // Indices past the stored entries come out opaque black.
    for (uint32_t k = palCount; k < 256; ++k) palette[k] = 0xFF000000u;
  }

  size_t pixelsAt = after;
  if (fileHeader) {
    uint32_t off = U32(data + 10);
    // The stored offset counts only if it lies past the info header and inside the data. Otherwise
    // the pixels are taken to follow the masks or palette directly.
    if (off >= infoAt + hs && off < size) pixelsAt = off;
  }
  if (pixelsAt >= size) {
    *why = "bitmap has no pixel data";
    return false;
  }
  if (!CheckImageSize(uint64_t(w), uint64_t(h), why)) return false;
  const uint8_t* px = data + pixelsAt;
  size_t avail = size - pixelsAt;
  uint32_t W = uint32_t(w), H = uint32_t(h);
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, so stride is 16 bytes, and two
  // such rows need 16 + 15 = 31 bytes.
  size_t stride = ((size_t(W) * bpp + 31) / 32) * 4;
  // The last row need not carry its padding.
  size_t need = stride * (H - 1) + (size_t(W) * bpp + 7) / 8;
  // Run-length data has no size that follows from the sides, so DecodeRle checks it command by
  // command.
  if (!rle && avail < need) {
    *why = "bitmap pixel data is truncated";
    return false;
  }
  if (!AllocateImage(img, W, H, why)) return false;

  if (rle) {
    std::vector<uint8_t> idx(size_t(W) * H, 0);
    if (!DecodeRle(px, avail, comp == kRle4, W, H, &idx, why)) return false;
    for (uint32_t y = 0; y < H; ++y) {
      uint32_t dst = topDown ? y : H - 1 - y;
      for (uint32_t x = 0; x < W; ++x) img->argb[size_t(dst) * W + x] = palette[idx[size_t(y) * W + x]];
    }
    img->srcFormat = srcfmt::P8;
    img->hasAlpha = false;
    return true;
  }

  Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (uint32_t y = 0; y < H; ++y) {
    const uint8_t* row = px + stride * y;
    uint32_t* out = img->argb.data() + size_t(topDown ? y : H - 1 - y) * W;
    for (uint32_t x = 0; x < W; ++x) {
      uint32_t c;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit, and likewise in the high nibble at 4 bits.
        case 1: c = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: c = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
        case 8: c = palette[row[x]]; break;
        case 24: c = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
        default: {
          uint32_t v = bpp == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
          // Without an alpha mask the pixel is opaque; a missing colour mask gives 0.
          c = a.Get(v, 255) << 24 | r.Get(v, 0) << 16 | g.Get(v, 0) << 8 | b.Get(v, 0);
        }
      }
      out[x] = c;
    }
  }
  img->hasAlpha = masks[3] != 0;
  if (bpp <= 8) img->srcFormat = srcfmt::P8;
  else if (bpp == 24) img->srcFormat = srcfmt::R8G8B8;
  else if (bpp == 16) img->srcFormat = masks[3] ? srcfmt::A1R5G5B5 : (masks[1] == 0x07E0 ? srcfmt::R5G6B5 : srcfmt::X1R5G5B5);
  else img->srcFormat = masks[3] ? srcfmt::A8R8G8B8 : srcfmt::X8R8G8B8;
  return true;
}

}  // namespace d3dx
