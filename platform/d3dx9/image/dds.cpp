// DirectDraw surfaces: the top-level image of a 2D surface, uncompressed (any RGB, luminance
// or alpha masks of 8 to 32 bits) or block-compressed DXT1 to DXT5.
#include <algorithm>
#include <bit>

#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Decodes the first image of a DDS file into ARGB. DecodeDds reads the header fields, checks that
// the top level fits in the data, and only then allocates. FourCC files go block by block:
// ColourBlock yields sixteen colours, the alpha part of the block replaces their alpha where the
// format has one, and the result is copied to its 4 x 4 place. Other files are read pixel by
// pixel, with MaskGet pulling each channel out of the assembled value.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

enum : uint32_t { kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000 };

// Scales a masked field to 0..255: mask 0xF000 has shift 12 and max 15, so a field of 8 gives 8 *
// 255 / 15 = 136. The early return for a zero mask also avoids dividing by zero.
uint32_t MaskGet(uint32_t v, uint32_t mask, uint32_t absent) {
  if (!mask) return absent;
  uint32_t shift = uint32_t(std::countr_zero(mask));
  uint64_t max = (uint64_t(1) << std::popcount(mask >> shift)) - 1;
  return uint32_t(((v & mask) >> shift) * 255 / max);
}

// The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132.
uint32_t From565(uint32_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Blends each channel separately so that nothing carries into its neighbour, rounding down: 255
// and 0 with weights 2 and 1 over 3 give 170. The loop stops before the top byte, so callers must
// add alpha themselves.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8)
    out |= ((((a >> s) & 255) * wa + ((b >> s) & 255) * wb) / d) << s;
  return out;
}

// Colours of one block (8 bytes) into c[16], alpha left at 0xFF000000 unless 1-bit
// transparency applies (DXT1 with c0 <= c1).
void ColourBlock(const uint8_t* p, bool dxt1, uint32_t* c) {
  uint32_t c0 = U16(p), c1 = U16(p + 2);
  uint32_t pal[4] = {From565(c0) | 0xFF000000u, From565(c1) | 0xFF000000u, 0, 0};
  // The order of the raw 565 values selects the mode. Blocks other than DXT1 use four colours in
  // either order.
  if (c0 > c1 || !dxt1) {
    pal[2] = Mix(pal[0], pal[1], 2, 1, 3) | 0xFF000000u;
    pal[3] = Mix(pal[0], pal[1], 1, 2, 3) | 0xFF000000u;
  } else {
    pal[2] = Mix(pal[0], pal[1], 1, 1, 2) | 0xFF000000u;
    pal[3] = 0;  // transparent black
  }
  uint32_t bits = U32(p + 4);
  // Two bits per pixel, lowest first, left to right and top to bottom.
  for (int i = 0; i < 16; ++i) c[i] = pal[(bits >> (2 * i)) & 3];
}

}  // namespace

bool DecodeDds(const uint8_t* data, size_t size, Image* img, std::string* why) {
  img->fileFormat = FileFormat::Dds;
  // The signature is matched by DecodeImage; here only the length and the header's own size field
  // are tested.
  if (size < 128 || U32(data + 4) != 124) {
    *why = "DDS header is truncated or malformed";
    return false;
  }
  const uint8_t* hd = data + 4;
  uint32_t h = U32(hd + 8), w = U32(hd + 12), mips = U32(hd + 24);
  uint32_t pfFlags = U32(hd + 76), fourcc = U32(hd + 80), bits = U32(hd + 84);
  uint32_t rm = U32(hd + 88), gm = U32(hd + 92), bm = U32(hd + 96), am = U32(hd + 100);
  uint32_t caps2 = U32(hd + 108);
  if (caps2 & (0x200 | 0x200000)) {
    *why = "cube and volume DDS files are not supported";
    return false;
  }
  if (!CheckImageSize(w, h, why)) return false;
  {
    // Checked before anything is allocated: the top level must be in the file.
    uint64_t blocks = ((uint64_t(w) + 3) / 4) * ((uint64_t(h) + 3) / 4);
    // Partial blocks count as whole ones: a 5 x 5 DXT1 image has 2 x 2 blocks and needs 32 bytes.
    // An unknown FourCC needs 0 here, so it reaches the format error below and is not reported as
    // truncated.
    uint64_t need = !(pfFlags & kFourCC) ? uint64_t(w) * h * std::max<uint32_t>(1, bits / 8)
                    : fourcc == srcfmt::DXT1 ? blocks * 8
                    : (fourcc >= srcfmt::DXT2 && fourcc <= srcfmt::DXT5) ? blocks * 16 : 0;
    if (size - 128 < need) {
      *why = "DDS pixel data is truncated";
      return false;
    }
  }
  if (!AllocateImage(img, w, h, why)) return false;
  img->mipLevels = mips == 0 ? 1 : mips;
  const uint8_t* px = data + 128;
  size_t avail = size - 128;

  if (pfFlags & kFourCC) {
    bool dxt1 = fourcc == srcfmt::DXT1;
    bool dxt3 = fourcc == srcfmt::DXT2 || fourcc == srcfmt::DXT3;
    bool dxt5 = fourcc == srcfmt::DXT4 || fourcc == srcfmt::DXT5;
    if (!dxt1 && !dxt3 && !dxt5) {
      *why = "unsupported DDS pixel format (FourCC)";
      return false;
    }
    size_t bw = (size_t(w) + 3) / 4, bh = (size_t(h) + 3) / 4, bs = dxt1 ? 8 : 16;
    if (avail < bw * bh * bs) {
      *why = "DDS pixel data is truncated";
      return false;
    }
    for (size_t by = 0; by < bh; ++by)
      for (size_t bx = 0; bx < bw; ++bx) {
        const uint8_t* b = px + (by * bw + bx) * bs;
        uint32_t c[16], a[16];
        ColourBlock(b + (dxt1 ? 0 : 8), dxt1, c);
        // This alpha stands only for DXT1; the branches below overwrite it for the other formats.
        for (int i = 0; i < 16; ++i) a[i] = c[i] >> 24;
        if (dxt3) {
          // Four bits per pixel, low nibble first; times 17 maps 15 to 255 exactly.
          for (int i = 0; i < 16; ++i) a[i] = ((b[i / 2] >> ((i & 1) * 4)) & 15) * 17;
        } else if (dxt5) {
          uint32_t a0 = b[0], a1 = b[1], pal[8] = {a0, a1};
          // The order of the end points picks the ramp. With a0 = 200 and a1 = 60 there are six
          // steps between, from 180 down to 80. With a0 = 50 and a1 = 100 there are four, 60 to
          // 90, and the last two entries are fixed at 0 and 255.
          if (a0 > a1) {
            for (int k = 1; k < 7; ++k) pal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
          } else {
            for (int k = 1; k < 5; ++k) pal[k + 1] = ((5 - k) * a0 + k * a1) / 5;
            pal[6] = 0;
            pal[7] = 255;
          }
          // The sixteen 3-bit indices cross byte borders, so the 6 bytes are joined into one
          // 48-bit value first.
          uint64_t ab = 0;
          for (int k = 0; k < 6; ++k) ab |= uint64_t(b[2 + k]) << (8 * k);
          for (int i = 0; i < 16; ++i) a[i] = pal[(ab >> (3 * i)) & 7];
        }
        for (int i = 0; i < 16; ++i) {
          size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
          // Blocks at the right and bottom edges may reach past the image: at width 5 the second
          // block supplies only its first column.
          if (x < w && y < h) img->argb[y * w + x] = (c[i] & 0xFFFFFFu) | a[i] << 24;
        }
      }
    img->srcFormat = fourcc;
    img->hasAlpha = true;
    return true;
  }

  if (!(pfFlags & (kRgb | kLuminance | kAlpha)) || !(bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
    *why = "unsupported DDS pixel format";
    return false;
  }
  // A mask without its flag, or a flag with a zero mask, leaves the image opaque.
  bool hasAlpha = (pfFlags & (kAlphaPixels | kAlpha)) && am != 0;
  uint32_t bytes = bits / 8;
  size_t row = size_t(w) * bytes;
  // Dividing avoids a product of row and height; row is not 0, since bits is at least 8 and w at
  // least 1.
  if (avail / row < h) {
    *why = "DDS pixel data is truncated";
    return false;
  }
  bool lum = (pfFlags & kLuminance) != 0, alphaOnly = !(pfFlags & (kRgb | kLuminance));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = px + y * row + size_t(x) * bytes;
      uint32_t v = 0;
      for (uint32_t k = 0; k < bytes; ++k) v |= uint32_t(p[k]) << (8 * k);
      uint32_t a = hasAlpha ? MaskGet(v, am, 255) : 255;
      uint32_t c;
      // Alpha-only pixels are black, and a grey value is copied to all three channels: 0x80
      // becomes 0x808080.
      if (alphaOnly) c = 0;
      else if (lum) c = MaskGet(v, rm, 0) * 0x010101u;
      else c = MaskGet(v, rm, 0) << 16 | MaskGet(v, gm, 0) << 8 | MaskGet(v, bm, 0);
      img->argb[size_t(y) * w + x] = a << 24 | c;
    }
  img->hasAlpha = hasAlpha;
  if (lum) img->srcFormat = hasAlpha ? srcfmt::A8L8 : srcfmt::L8;
  else if (bits == 32) img->srcFormat = hasAlpha ? srcfmt::A8R8G8B8 : srcfmt::X8R8G8B8;
  else if (bits == 24) img->srcFormat = srcfmt::R8G8B8;
  else if (bits == 16) img->srcFormat = hasAlpha ? (am == 0x8000 ? srcfmt::A1R5G5B5 : srcfmt::A4R4G4B4)
                                                 : (gm == 0x07E0 ? srcfmt::R5G6B5 : srcfmt::X1R5G5B5);
  else img->srcFormat = srcfmt::L8;
  return true;
}

}  // namespace d3dx
