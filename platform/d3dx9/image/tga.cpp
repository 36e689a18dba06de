// Truevision images: colour-mapped, true-colour and grey, plain and run-length encoded,
// 8/15/16/24/32 bits, any of the four origins.
#include "d3dx9/image/decode.h"

namespace d3dx {
namespace {

// Turns a TGA file held in memory into 32-bit ARGB pixels, with the top row first whatever origin
// the file uses. DecodeTga checks the header, skips the image id, expands a colour map to ARGB and
// compares the claimed dimensions with the bytes left before it asks for pixel memory. Plain and
// run-length data then take the same path: one lambda turns stored bytes into a colour, another
// places it by its running pixel number. The decoder's own failures return false and leave a
// message in *why.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Copies the top bits into the low ones so that the range fills 0 to 255: 31 gives 248 | 7 = 255,
// and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// One stored pixel (1 to 4 bytes) as ARGB.
uint32_t ToArgb(const uint8_t* p, uint32_t bytes, bool grey, bool alpha16) {
  switch (bytes) {
    case 1: return grey ? 0xFF000000u | uint32_t(p[0]) * 0x010101u : 0xFF000000u;
    case 2: {
      // Two-byte grey stores the luminance first and its alpha second.
      if (grey) return uint32_t(p[1]) << 24 | uint32_t(p[0]) * 0x010101u;
      uint32_t v = U16(p);
      // The top bit counts as alpha only if the descriptor declares attribute bits; otherwise the
      // pixel is opaque.
      uint32_t a = alpha16 ? ((v & 0x8000) ? 0xFF : 0) : 0xFF;
      return a << 24 | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
    }
    case 3: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default: return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, Image* img, std::string* why) {
  img->fileFormat = FileFormat::Tga;
  if (size < 18) {
    *why = "not an image file of a known format";
    return false;
  }
  uint32_t idLen = data[0], cmapType = data[1], type = data[2];
  uint32_t cmapFirst = U16(data + 3), cmapLen = U16(data + 5), cmapBits = data[7];
  uint32_t w = U16(data + 12), h = U16(data + 14), bpp = data[16], desc = data[17];
  bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11;
  bool rle = type >= 9;
  // TGA has no signature at its start, so an implausible type or depth is what marks the data as
  // some other format.
  bool known = (cmapType <= 1) && (type == 1 || type == 2 || type == 3 || type == 9 ||
                                   type == 10 || type == 11);
  bool mapBitsOk = cmapBits == 15 || cmapBits == 16 || cmapBits == 24 || cmapBits == 32;
  // A colour map may come with any image type, and is then skipped; its entries must still
  // have a size we know.
  if (cmapType == 1 && cmapLen > 0 && !mapBitsOk) known = false;
  bool depthOk = mapped ? (cmapType == 1 && (bpp == 8 || bpp == 16) && mapBitsOk)
                        : grey ? (bpp == 8 || bpp == 16)
                               : (bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32);
  if (!known || !depthOk) {
    *why = "not an image file of a known format";
    return false;
  }
  uint32_t attrBits = desc & 0x0F;
  bool alpha16 = attrBits >= 1;
  size_t pos = 18 + idLen;
  if (pos > size) {
    *why = "TGA image id is truncated";
    return false;
  }

  std::vector<uint32_t> cmap;
  if (cmapType == 1) {
    // Rounds up to whole bytes, so 15-bit entries take (15 + 7) / 8 = 2.
    uint32_t eb = (cmapBits + 7) / 8;
    if (pos + size_t(cmapLen) * eb > size) {
      *why = "TGA colour map is truncated";
      return false;
    }
    cmap.resize(cmapLen);
    for (uint32_t k = 0; k < cmapLen; ++k) cmap[k] = ToArgb(data + pos + k * eb, eb, false, alpha16);
    pos += size_t(cmapLen) * eb;
  }
  if (!CheckImageSize(w, h, why)) return false;
  {
    // Plain data holds every pixel; a run packet of 1 + depth bytes gives at most 128.
    uint64_t px = uint64_t(w) * h, left = size - pos, pb0 = (bpp + 7) / 8;
    // Runs before AllocateImage so that a short file cannot claim a huge picture. With 24-bit runs
    // and 10 bytes left, 10 / 4 = 2 packets give 256 pixels, and the extra 128 allows for the
    // rounded-down division.
    if (rle ? px > left / (1 + pb0) * 128 + 128 : px * pb0 > left) {
      *why = "TGA pixel data is truncated";
      return false;
    }
  }
  if (!AllocateImage(img, w, h, why)) return false;

  uint32_t pb = (bpp + 7) / 8;
  auto pixel = [&](const uint8_t* p) -> uint32_t {
    if (!mapped) return ToArgb(p, pb, grey, alpha16);
    // File indices count from cmapFirst: with cmapFirst 16, index 20 reads cmap[4]. An index
    // outside the map becomes opaque black.
    uint32_t i = pb == 1 ? p[0] : U16(p);
    return (i >= cmapFirst && i - cmapFirst < cmap.size()) ? cmap[i - cmapFirst] : 0xFF000000u;
  };
  bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
  size_t total = size_t(w) * h;
  // Takes the pixel's number in file order. In a bottom-up image 3 rows high, pixel 0 lands at the
  // start of row 2.
  auto store = [&](size_t n, uint32_t c) {
    uint32_t x = uint32_t(n % w), y = uint32_t(n / w);
    if (rightToLeft) x = w - 1 - x;
    if (!topDown) y = h - 1 - y;
    img->argb[size_t(y) * w + x] = c;
  };
  size_t n = 0;
  if (!rle) {
    if (size - pos < total * pb) {
      *why = "TGA pixel data is truncated";
      return false;
    }
    for (; n < total; ++n) store(n, pixel(data + pos + n * pb));
  } else {
    while (n < total) {
      if (pos >= size) {
        *why = "TGA run-length data is truncated";
        return false;
      }
      uint8_t head = data[pos++];
      // The low seven bits hold the count less one, so 0x83 is a run of 4 pixels.
      size_t count = (head & 0x7F) + 1u;
      // Packets may cross rows, since n runs over the whole image, but one that passes the last
      // pixel is cut there.
      if (count > total - n) count = total - n;
      if (head & 0x80) {
        if (size - pos < pb) {
          *why = "TGA run-length data is truncated";
          return false;
        }
        uint32_t c = pixel(data + pos);
        pos += pb;
        for (size_t k = 0; k < count; ++k) store(n++, c);
      } else {
        if (size - pos < count * pb) {
          *why = "TGA run-length data is truncated";
          return false;
        }
        for (size_t k = 0; k < count; ++k, pos += pb) store(n++, pixel(data + pos));
      }
    }
  }
  // For mapped images the alpha comes from the map entries, not from the index depth.
  uint32_t effBits = mapped ? cmapBits : bpp;
  if (mapped) img->srcFormat = srcfmt::P8;
  else if (grey) img->srcFormat = bpp == 8 ? srcfmt::L8 : srcfmt::A8L8;
  else if (bpp == 24) img->srcFormat = srcfmt::R8G8B8;
  else if (bpp == 32) img->srcFormat = srcfmt::A8R8G8B8;
  else img->srcFormat = alpha16 && bpp == 16 ? srcfmt::A1R5G5B5 : srcfmt::X1R5G5B5;
  img->hasAlpha = effBits == 32 || (grey && bpp == 16) || (effBits == 16 && alpha16);
  return true;
}

}  // namespace d3dx
