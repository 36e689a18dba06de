/*
 * Encodes canvases in memory as PNG, BMP or JPEG and hands the finished bytes to Output. Each
 * saver then appends a picture to one list shared by the whole process. For the BMP and JPEG
 * savers that picture is rebuilt while encoding, so it shows the flattened or keyed pixels instead
 * of the source canvas. The contact sheet is laid out from that list, so it covers just the images
 * saved before it is written.
 */
#include "image_files.hpp"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "font.hpp"

namespace dd {

namespace {

// The list is created on the first call and lives until the program ends, so savers can append at
// any time without set-up.
std::vector<SavedImage>& Saved() {
  static std::vector<SavedImage> saved;
  return saved;
}

void Remember(const std::string& path, const Image& img) { Saved().push_back({path, img}); }

// Clamping comes first because a float outside 0..1 would not fit a byte after scaling; 0.5 gives
// 127.5, which rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

void PngWrite(png_structp png, png_bytep data, png_size_t len) {
  auto* b = static_cast<Bytes*>(png_get_io_ptr(png));
  b->insert(b->end(), data, data + len);
}
// libpng falls back to a flush that treats the io pointer as a FILE* when given none; here that
// pointer is a Bytes, so an empty function must be passed.
void PngFlush(png_structp) {}

Bytes EncodePng(const Image& img, bool opaque) {
  Bytes bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) throw std::runtime_error("libpng: out of memory");
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: encoding failed");
  }
  png_set_write_fn(png, &bytes, PngWrite, PngFlush);
  int channels = opaque ? 3 : 4;
  png_set_IHDR(png, info, img.W(), img.H(), 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(img.W()) * channels);
  for (int y = 0; y < img.H(); ++y) {
    for (int x = 0; x < img.W(); ++x) {
      const Color& c = img.At(x, y);
      png_byte* p = &row[static_cast<size_t>(x) * channels];
      p[0] = Byte(c.r);
      p[1] = Byte(c.g);
      p[2] = Byte(c.b);
      // Opaque output drops alpha without compositing, so a half-transparent white pixel stays
      // white here, whereas the BMP24 and JPEG savers would darken it.
      if (!opaque) p[3] = Byte(c.a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
// palette entry: 54 without a palette, 1078 with 256 entries. The caller must append the palette
// and padded rows in exactly the sizes given here.
void PutBmpHeaders(Bytes& b, int w, int h, int bits, int rowBytes, int paletteEntries) {
  std::uint32_t offset = 14 + 40 + paletteEntries * 4;
  std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * h;
  PutText(b, "BM");
  PutU32(b, offset + imageSize);
  PutU32(b, 0);
  PutU32(b, offset);
  PutU32(b, 40);
  PutU32(b, static_cast<std::uint32_t>(w));
  PutU32(b, static_cast<std::uint32_t>(h));  // positive: rows stored bottom-up
  PutU16(b, 1);
  PutU16(b, static_cast<unsigned>(bits));
  PutU32(b, 0);  // BI_RGB
  PutU32(b, imageSize);
  PutU32(b, 2835);
  PutU32(b, 2835);
  PutU32(b, static_cast<std::uint32_t>(paletteEntries));
  PutU32(b, 0);
}

}  // namespace

void SavePng(Output& out, const std::string& path, const Image& img, bool opaque) {
  out.Write(path, EncodePng(img, opaque));
  Remember(path, img);
}

namespace {
void Bmp24(Output& out, const std::string& path, const Image& img, bool keyed) {
  // BMP rows are padded to a multiple of four bytes: width 7 needs 21 bytes, so rowBytes is 24 and
  // three zeros follow the pixels.
  int rowBytes = (img.W() * 3 + 3) & ~3;
  Bytes b;
  PutBmpHeaders(b, img.W(), img.H(), 24, rowBytes, 0);
  Image shown(img.W(), img.H());
  for (int y = img.H() - 1; y >= 0; --y) {
    int n = 0;
    for (int x = 0; x < img.W(); ++x) {
      const Color& c = img.At(x, y);
      std::uint8_t r, g, bl;
      if (keyed && c.a < 0.5f) {
        r = 255, g = 0, bl = 255;
        // Zero alpha lets the contact sheet's checkerboard show through where the file holds the
        // key.
        shown.At(x, y) = {1, 0, 1, 0};
      } else {
        r = Byte(c.r * c.a), g = Byte(c.g * c.a), bl = Byte(c.b * c.a);
        // A visible pixel that lands exactly on the key would vanish when keyed, so its red is
        // lowered by one step.
        if (keyed && r == 255 && g == 0 && bl == 255) r = 254;
        shown.At(x, y) = {r / 255.0f, g / 255.0f, bl / 255.0f, 1};
      }
      // BMP stores each pixel as blue, green, red.
      PutU8(b, bl);
      PutU8(b, g);
      PutU8(b, r);
      n += 3;
    }
    for (; n < rowBytes; ++n) PutU8(b, 0);
  }
  out.Write(path, b);
  Remember(path, shown);
}
}  // namespace

void SaveBmp24(Output& out, const std::string& path, const Image& img) { Bmp24(out, path, img, true); }
void SaveBmp24Opaque(Output& out, const std::string& path, const Image& img) { Bmp24(out, path, img, false); }

void SaveBmp8Grey(Output& out, const std::string& path, const Image& img) {
  int rowBytes = (img.W() + 3) & ~3;
  Bytes b;
  PutBmpHeaders(b, img.W(), img.H(), 8, rowBytes, 256);
  for (int i = 0; i < 256; ++i) {
    PutU8(b, static_cast<unsigned>(i));
    PutU8(b, static_cast<unsigned>(i));
    PutU8(b, static_cast<unsigned>(i));
    PutU8(b, 0);
  }
  Image shown(img.W(), img.H());
  for (int y = img.H() - 1; y >= 0; --y) {
    int n = 0;
    for (int x = 0; x < img.W(); ++x, ++n) {
      // Alpha is ignored: a faint pixel keeps its full red level.
      std::uint8_t v = Byte(img.At(x, y).r);
      PutU8(b, v);
      shown.At(x, y) = {v / 255.0f, v / 255.0f, v / 255.0f, 1};
    }
    for (; n < rowBytes; ++n) PutU8(b, 0);
  }
  out.Write(path, b);
  Remember(path, shown);
}

void SaveJpeg(Output& out, const std::string& path, const Image& img, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A null buffer with size zero makes jpeg_mem_dest allocate and grow the memory itself; it then
  // belongs to this function, hence the free below.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(img.W());
  cinfo.image_height = static_cast<JDIMENSION>(img.H());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set before this call, and they would overwrite
  // the quality if that were set earlier.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(img.W()) * 3);
  Image shown(img.W(), img.H());
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < img.W(); ++x) {
      Color c = img.At(x, y);
      row[x * 3 + 0] = Byte(c.r * c.a);
      row[x * 3 + 1] = Byte(c.g * c.a);
      row[x * 3 + 2] = Byte(c.b * c.a);
      // Recorded before compression, so the contact sheet does not show JPEG artefacts.
      shown.At(x, y) = {c.r * c.a, c.g * c.a, c.b * c.a, 1};
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing flushes the last bytes and updates mem and memSize, so the copy must come after it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes b(mem, mem + memSize);
  std::free(mem);
  out.Write(path, b);
  Remember(path, shown);
}

const std::vector<SavedImage>& SavedImages() { return Saved(); }

void WriteContactSheet(const std::string& hostPath) {
  // Cells of 160 x 150: the image fitted into 150 x 126 over a checkerboard, its name below.
  const int cw = 160, ch = 150, cols = 10;
  const auto& all = Saved();
  // Rounds up, so 23 images take three rows; an empty list still gets a sheet one row high.
  int rows = static_cast<int>((all.size() + cols - 1) / cols);
  Image sheet(cw * cols, ch * std::max(rows, 1), Hex(0x202428));
  Font label(FontFace::kSans);
  for (size_t i = 0; i < all.size(); ++i) {
    int cx = static_cast<int>(i % cols) * cw, cy = static_cast<int>(i / cols) * ch;
    const Image& src = all[i].image;
    // The tighter side sets the scale: 256 x 288 gives min(0.586, 0.4375) and becomes 112 x 126.
    // Small images are enlarged, 32 x 32 to 126 x 126.
    float s = std::min(150.0f / src.W(), 126.0f / src.H());
    // Truncation could bring a very thin image to zero pixels, so each side is kept at one or
    // more.
    int w = std::max(1, static_cast<int>(src.W() * s)), h = std::max(1, static_cast<int>(src.H() * s));
    int ox = cx + (cw - w) / 2, oy = cy + 4 + (126 - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        sheet.At(ox + x, oy + y) = (((x / 8) + (y / 8)) & 1) ? Hex(0x808080) : Hex(0x9A9A9A);
    sheet.Draw(src.Scaled(w, h), ox, oy);
    // Without a slash rfind returns npos, and adding one wraps to 0, so the whole path is used.
    std::string name = all[i].path.substr(all[i].path.rfind('/') + 1);
    label.Draw(sheet, name, static_cast<float>(cx + 4), static_cast<float>(cy + ch - 6), 11, Hex(0xFFFFFF));
  }
  Bytes b = EncodePng(sheet, true);
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size())
    throw std::runtime_error("cannot write the contact sheet " + hostPath);
  std::fclose(f);
}

}  // namespace dd
