/*
 * Turns the bytes of an icon or cursor file into one 32-bit RGBA surface with a hot spot.
 * DecodeIconFile checks the image directory, picks the entry that best suits the size asked and
 * passes its bytes to DecodePng or DecodeDib, depending on the PNG signature. The decoded surface
 * is then scaled if its size differs, and the hot spot moves with it. Failures come back as null
 * or false with the reason in *why. On success the surface passes to the caller through out.
 */
#include "icofile.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace plat::user {
namespace {

// Builds the little-endian value byte by byte, so p needs no alignment and the host's byte order
// does not matter. The caller checks that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The casts come before the shifts because a top byte of 0x80 or more, shifted by 24 as an int,
// would run into the sign bit.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A directory entry whose size and offset have been checked against the file. The hot spot is
// filled only for cursors, and bitCount is 0 for them.
struct Entry {
  int width, height, bitCount;
  int hotX, hotY;
  uint32_t size, offset;
};

// RGBA32 means the bytes lie in memory as R, G, B, A on any host, which is the order both decoders
// write.
SDL_Surface* NewSurface(int w, int h) {
  return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

SDL_Surface* DecodePng(const uint8_t* data, size_t size, std::string* why) {
  png_image image;
  // libpng requires the structure to be zeroed and the version set before the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    *why = std::string("bad PNG image: ") + image.message;
    return nullptr;
  }
  // Checked before the surface is allocated, as the size comes from the file. From here until the
  // final read, each early return must free libpng's state.
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    *why = "PNG image size out of range";
    return nullptr;
  }
  // Makes libpng convert any colour type to 8-bit RGBA, matching the surface.
  image.format = PNG_FORMAT_RGBA;
  SDL_Surface* s = NewSurface(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!s) {
    png_image_free(&image);
    *why = SDL_GetError();
    return nullptr;
  }
  // This call releases libpng's state whether it succeeds or not, so only the surface is left to
  // free on failure.
  if (!png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
    *why = std::string("bad PNG image: ") + image.message;
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

// A DIB as icon files hold it: BITMAPINFOHEADER with twice the height, the palette, the
// colour rows and the 1-bit AND mask, both bottom-up.
SDL_Surface* DecodeDib(const uint8_t* data, size_t size, std::string* why) {
  // The fields read below end at byte 36, so 40 bytes cover them all.
  if (size < 40) {
    *why = "image header truncated";
    return nullptr;
  }
  uint32_t headerSize = U32(data);
  int32_t w = static_cast<int32_t>(U32(data + 4));
  int32_t h2 = static_cast<int32_t>(U32(data + 8));
  uint16_t bpp = U16(data + 14);
  uint32_t compression = U32(data + 16);
  uint32_t clrUsed = U32(data + 32);
  if (headerSize < 40 || headerSize > size) {
    *why = "bad image header size";
    return nullptr;
  }
  // The stored height counts colour rows and mask rows together: a 32-pixel icon says 64. An odd
  // or negative height is refused.
  if (w <= 0 || w > 256 || h2 <= 0 || h2 % 2 != 0 || h2 / 2 > 256) {
    *why = "image size out of range";
    return nullptr;
  }
  if (compression != 0) {
    *why = "compressed bitmaps are not supported";
    return nullptr;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    *why = "bitmaps of " + std::to_string(bpp) + " bits per pixel are not supported";
    return nullptr;
  }
  int h = h2 / 2;
  // A colour count of 0 means the full palette, for example 16 entries at 4 bits.
  size_t paletteCount = bpp <= 8 ? (clrUsed ? clrUsed : 1u << bpp) : 0;
  if (paletteCount > 256) {
    *why = "bad palette size";
    return nullptr;
  }
  // Rows are padded to 4 bytes. At 17 pixels and 4 bits, 68 bits take 12 bytes, and the mask row
  // takes 4.
  size_t xorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  size_t paletteAt = headerSize;
  // For 32x32 at 4 bits with a 40-byte header, the colours start at 104, the mask at 616, and the
  // data ends at 744.
  size_t xorAt = paletteAt + paletteCount * 4;
  size_t andAt = xorAt + xorStride * h;
  size_t end = andAt + andStride * h;
  // Some writers leave out the AND mask of 32-bit images; their alpha is the mask then.
  bool haveMask = end <= size;
  if (!haveMask && !(bpp == 32 && andAt <= size)) {
    *why = "image data truncated";
    return nullptr;
  }
  SDL_Surface* s = NewSurface(w, h);
  if (!s) {
    *why = SDL_GetError();
    return nullptr;
  }
  const uint8_t* palette = data + paletteAt;
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so output row 0 comes from stored row h - 1.
    const uint8_t* row = data + xorAt + xorStride * (h - 1 - y);
    const uint8_t* mask = haveMask ? data + andAt + andStride * (h - 1 - y) : nullptr;
    uint8_t* out = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(s->pitch) * y;
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b, a = 255;
      if (bpp <= 8) {
        unsigned index;
        // The leftmost pixel sits in the highest bits: at 1 bit, pixel 10 is bit 5 of byte 1.
        if (bpp == 8)
          index = row[x];
        else if (bpp == 4)
          index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        else
          index = (row[x / 8] >> (7 - x % 8)) & 1;
        // A short palette may have fewer entries than the index can name; such pixels take entry
        // 0, which keeps the read inside the palette.
        if (index >= paletteCount) index = 0;
        b = palette[index * 4];
        g = palette[index * 4 + 1];
        r = palette[index * 4 + 2];
      } else {
        const uint8_t* p = row + x * (bpp / 8);
        b = p[0];
        g = p[1];
        r = p[2];
        if (bpp == 32) {
          a = p[3];
          anyAlpha |= a != 0;
        }
      }
      // A set mask bit means transparent. 32-bit pixels keep their own alpha for now, as it is not
      // yet known whether any of it is non-zero.
      if (bpp != 32 && mask && ((mask[x / 8] >> (7 - x % 8)) & 1)) a = 0;
      out[x * 4] = r;
      out[x * 4 + 1] = g;
      out[x * 4 + 2] = b;
      out[x * 4 + 3] = a;
    }
  }
  // A 32-bit image whose alpha is all zero is an old-style one: the AND mask decides.
  if (bpp == 32 && !anyAlpha) {
    // Without a mask every pixel becomes opaque; otherwise the image would be invisible.
    for (int y = 0; y < h; ++y) {
      const uint8_t* mask = haveMask ? data + andAt + andStride * (h - 1 - y) : nullptr;
      uint8_t* out = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(s->pitch) * y;
      for (int x = 0; x < w; ++x)
        out[x * 4 + 3] = mask && ((mask[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
    }
  }
  return s;
}

}  // namespace

// A width or height of 0 keeps that dimension of the decoded image. out is written only on
// success.
bool DecodeIconFile(const std::vector<uint8_t>& bytes, int width, int height, IconImage* out,
                    std::string* why) {
  const uint8_t* d = bytes.data();
  size_t n = bytes.size();
  if (n >= 4 && memcmp(d, "RIFF", 4) == 0) {
    *why = "animated cursors are not supported";
    return false;
  }
  if (n < 6 || U16(d) != 0 || (U16(d + 2) != 1 && U16(d + 2) != 2)) {
    *why = "not an icon or cursor file";
    return false;
  }
  bool cursorFile = U16(d + 2) == 2;
  size_t count = U16(d + 4);
  if (count == 0 || 6 + count * 16 > n) {
    *why = "image directory truncated";
    return false;
  }
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + i * 16;
    // The size fields are single bytes, so 256 is stored as 0.
    Entry en{e[0] ? e[0] : 256, e[1] ? e[1] : 256, U16(e + 6), 0, 0, U32(e + 8), U32(e + 12)};
    // Cursors keep the hot spot in the two fields where icons have planes and bit count, so the
    // bit count read above is dropped.
    if (cursorFile) {
      en.hotX = U16(e + 4);
      en.hotY = U16(e + 6);
      en.bitCount = 0;
    }
    // Testing offset first keeps n - offset from wrapping, and no 32-bit sum is formed that could
    // overflow. One bad entry rejects the file even if another would be chosen.
    if (en.size == 0 || en.offset > n || en.size > n - en.offset) {
      *why = "image " + std::to_string(i) + " lies outside the file";
      return false;
    }
    entries.push_back(en);
  }
  // The entry nearest the size asked; among equals the one with more colours.
  const Entry* best = &entries[0];
  if (width > 0 && height > 0) {
    // Asked for 32x32, entries of 16x16 and 48x48 both score 32, so the bit count decides; on a
    // full tie the earlier entry stays.
    auto distance = [&](const Entry& e) {
      return std::abs(e.width - width) + std::abs(e.height - height);
    };
    for (const Entry& e : entries) {
      int de = distance(e), db = distance(*best);
      if (de < db || (de == db && e.bitCount > best->bitCount)) best = &e;
    }
  }
  const uint8_t* img = d + best->offset;
  SDL_Surface* s = best->size >= 8 && memcmp(img, "\x89PNG\r\n\x1a\n", 8) == 0
                       ? DecodePng(img, best->size, why)
                       : DecodeDib(img, best->size, why);
  if (!s) return false;
  // Icons carry no hot spot, so the centre serves.
  int hotX = cursorFile ? best->hotX : s->w / 2;
  int hotY = cursorFile ? best->hotY : s->h / 2;
  if (width == 0) width = s->w;
  if (height == 0) height = s->h;
  if (s->w != width || s->h != height) {
    SDL_Surface* scaled = NewSurface(width, height);
    if (!scaled) {
      *why = SDL_GetError();
      SDL_FreeSurface(s);
      return false;
    }
    // Blending would mix the pixels with the empty target and darken translucent ones; a plain
    // copy keeps colour and alpha.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(s, nullptr, scaled, nullptr);
    // Needs the old size, so it precedes the free: 10 of 32 becomes 15 of 48.
    hotX = hotX * width / s->w;
    hotY = hotY * height / s->h;
    SDL_FreeSurface(s);
    s = scaled;
  }
  // The file's hot spot may lie outside the image; it is held to the last column and row.
  if (hotX >= s->w) hotX = s->w - 1;
  if (hotY >= s->h) hotY = s->h - 1;
  out->surface = s;
  out->hotX = hotX;
  out->hotY = hotY;
  return true;
}

}  // namespace plat::user
