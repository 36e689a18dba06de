// The image decoders, each fed a tiny file built here byte by byte (or by the reference
// encoders for PNG and JPEG), and the corrupt-input cases of each format.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include "d3dx9/image/decode.h"

using d3dx::Image;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

struct PngSpec {
  uint32_t w, h;
  int colour, depth;
  Bytes pixels;  // packed rows as PNG stores them
  std::vector<png_color> palette;
  Bytes trns;
  double gamma = 0;
};

void WriteCb(png_structp png, png_bytep d, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), d, d + n);
}

Bytes MakePng(const PngSpec& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WriteCb, nullptr);
  png_set_IHDR(png, info, s.w, s.h, s.depth, s.colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  png_write_info(png, info);
  size_t stride = s.pixels.size() / s.h;
  for (uint32_t y = 0; y < s.h; ++y)
    png_write_row(png, const_cast<png_bytep>(s.pixels.data() + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Image Decode(const Bytes& b) {
  Image img;
  std::string why;
  EXPECT_TRUE(d3dx::DecodeImage(b.data(), b.size(), &img, &why)) << why;
  return img;
}

// A BMP file: 14-byte file header, 40-byte info header, palette, then rows as given.
Bytes MakeBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t comp, const std::vector<uint32_t>& pal,
              const Bytes& rows) {
  Bytes b = {'B', 'M'};
  uint32_t off = 14 + 40 + 4 * uint32_t(pal.size());
  Put32(b, off + uint32_t(rows.size()));
  Put32(b, 0);
  Put32(b, off);
  Put32(b, 40); Put32(b, uint32_t(w)); Put32(b, uint32_t(h)); Put16(b, 1); Put16(b, bpp);
  Put32(b, comp); Put32(b, uint32_t(rows.size())); Put32(b, 2835); Put32(b, 2835);
  Put32(b, uint32_t(pal.size())); Put32(b, 0);
  for (uint32_t c : pal) Put32(b, c & 0xFFFFFF);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

}  // namespace

TEST(PngDecode, PaletteWithTransparencyBecomesArgb) {
  PngSpec s{3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 128}};
  Image img = Decode(MakePng(s));
  ASSERT_EQ(img.width, 3u);
  EXPECT_EQ(img.fileFormat, d3dx::FileFormat::Png);
  EXPECT_EQ(img.srcFormat, d3dx::srcfmt::P8);
  EXPECT_TRUE(img.hasAlpha);
  EXPECT_EQ(img.argb, (std::vector<uint32_t>{0x00FF0000, 0x8000FF00, 0xFF0000FF}));
}

TEST(PngDecode, GreySixteenBitAndLowDepths) {
  // 16-bit grey scales to 8 bits; 2-bit grey expands 0..3 to 0..255.
  PngSpec s16{2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFF, 0xFF, 0x80, 0x00}, {}, {}};
  EXPECT_EQ(Decode(MakePng(s16)).argb, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF808080}));
  PngSpec s2{4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}, {}, {}};  // 00 01 10 11
  EXPECT_EQ(Decode(MakePng(s2)).argb,
            (std::vector<uint32_t>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
  PngSpec rgba16{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}, {}, {}};
  EXPECT_EQ(Decode(MakePng(rgba16)).argb[0], 0x8012ABFFu);
}

TEST(PngDecode, GammaChunkIsCorrectedToDisplayGamma) {
  // File gamma 1/1.0 (linear) on a 2.2 display: 0.5 -> 0.5^(1/2.2) = 0.7297 -> 186.
  PngSpec s{1, 1, PNG_COLOR_TYPE_RGB, 8, {128, 0, 255}, {}, {}, 1.0};
  uint32_t c = Decode(MakePng(s)).argb[0];
  EXPECT_NEAR(double((c >> 16) & 255), 186, 1.5);
  EXPECT_EQ(c & 0xFFFF, 0x00FFu);
  // A file that already says 1/2.2 is left as it is.
  PngSpec same{1, 1, PNG_COLOR_TYPE_RGB, 8, {128, 0, 255}, {}, {}, 1 / 2.2};
  EXPECT_NEAR(double((Decode(MakePng(same)).argb[0] >> 16) & 255), 128, 1.0);
}

TEST(BmpDecode, EightBitBottomUpWithRowPadding) {
  // 3 x 2, rows padded to 4 bytes, stored bottom row first.
  Bytes rows = {2, 1, 0, 0, /* bottom */ 0, 1, 2, 0 /* top */};
  Image img = Decode(MakeBmp(3, 2, 8, 0, {0xFF0000, 0x00FF00, 0x0000FF}, rows));
  ASSERT_EQ(img.height, 2u);
  EXPECT_EQ(img.srcFormat, d3dx::srcfmt::P8);
  EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                             0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
}

TEST(BmpDecode, TwentyFourBitTopDownAndMagenta) {
  Bytes rows = {0xFF, 0x00, 0xFF, 0x10, 0x20, 0x30, 0, 0,  // top: magenta, (0x30,0x20,0x10)
                0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};
  Image img = Decode(MakeBmp(2, -2, 24, 0, {}, rows));
  EXPECT_EQ(img.srcFormat, d3dx::srcfmt::R8G8B8);
  EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFFFF00FF, 0xFF302010, 0xFF000000, 0xFFFFFFFF}));
}

TEST(BmpDecode, OneFourSixteenThirtyTwoBitsAndRle) {
  // 1 bit: 8 pixels 10110000 over a black/white palette.
  Image one = Decode(MakeBmp(4, 1, 1, 0, {0x000000, 0xFFFFFF}, {0xB0, 0, 0, 0}));
  EXPECT_EQ(one.argb, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
  // 4 bits: two pixels 0x21.
  Image four = Decode(MakeBmp(2, 1, 4, 0, {0x000000, 0x0000FF, 0x00FF00}, {0x21, 0, 0, 0}));
  EXPECT_EQ(four.argb, (std::vector<uint32_t>{0xFF00FF00, 0xFF0000FF}));
  // 16 bits 5-5-5: pure red 0x7C00.
  Image sixteen = Decode(MakeBmp(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}));
  EXPECT_EQ(sixteen.argb[0], 0xFFFF0000u);
  // 32 bits plain: the fourth byte is ignored.
  Image thirtyTwo = Decode(MakeBmp(1, 1, 32, 0, {}, {0x01, 0x02, 0x03, 0x00}));
  EXPECT_EQ(thirtyTwo.argb[0], 0xFF030201u);
  // RLE8, 4 x 2: bottom row a run of three 1s and one 2; top row absolute 3 pixels + delta.
  Bytes rle = {3, 1, 1, 2, 0, 0, /* eol */ 0, 3, 2, 1, 2, 0, /* abs 3 + pad */ 0, 1};
  Image r8 = Decode(MakeBmp(4, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, rle));
  EXPECT_EQ(r8.argb, (std::vector<uint32_t>{0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFF000000,
                                            0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00}));
  // RLE4: a run of 4 alternating nibbles 1,2.
  Image r4 = Decode(MakeBmp(4, 1, 4, 2, {0x000000, 0xFF0000, 0x00FF00}, {4, 0x12, 0, 1}));
  EXPECT_EQ(r4.argb, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00}));
}

TEST(BmpDecode, PackedDibWithoutFileHeader) {
  Bytes full = MakeBmp(1, 1, 24, 0, {}, {0x33, 0x22, 0x11, 0});
  Bytes dib(full.begin() + 14, full.end());
  Image img = Decode(dib);
  EXPECT_EQ(img.fileFormat, d3dx::FileFormat::Dib);
  EXPECT_EQ(img.argb[0], 0xFF112233u);
}

TEST(JpegDecode, RoundTripIsClose) {
  // 16 x 8: left half red, right half blue, through the reference encoder at quality 95.
  const int w = 16, h = 8;
  Bytes rgb(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(y * w + x) * 3];
      p[0] = x < 8 ? 220 : 0; p[1] = 0; p[2] = x < 8 ? 0 : 220;
    }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = w; c.image_height = h; c.input_components = 3; c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[c.next_scanline * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes file(mem, mem + memSize);
  jpeg_destroy_compress(&c);
  free(mem);

  Image img = Decode(file);
  ASSERT_EQ(img.width, 16u);
  EXPECT_EQ(img.fileFormat, d3dx::FileFormat::Jpg);
  uint32_t left = img.argb[3 * w + 2], right = img.argb[3 * w + 13];
  EXPECT_EQ(left >> 24, 0xFFu);
  EXPECT_NEAR(double((left >> 16) & 255), 220, 12);
  EXPECT_NEAR(double(left & 255), 0, 12);
  EXPECT_NEAR(double(right & 255), 220, 12);

  // Cut in the middle of the scan: refused, not padded with grey.
  Bytes cut(file.begin(), file.begin() + file.size() * 2 / 3);
  Image bad;
  std::string why;
  EXPECT_FALSE(d3dx::DecodeImage(cut.data(), cut.size(), &bad, &why));
}

TEST(TgaDecode, TrueColourRleBottomUpAndMapped) {
  // 2 x 2 RLE 24-bit bottom-up: a run of 3 blue then one raw white.
  Bytes t = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  Bytes body = {0x82, 0xFF, 0, 0, 0x00, 0xFF, 0xFF, 0xFF};
  t.insert(t.end(), body.begin(), body.end());
  Image img = Decode(t);
  EXPECT_EQ(img.fileFormat, d3dx::FileFormat::Tga);
  // Bottom row first in the file: bottom = blue, blue; top = blue, white.
  EXPECT_EQ(img.argb, (std::vector<uint32_t>{0xFF0000FF, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF}));
  // 32-bit top-left origin keeps its alpha.
  Bytes a = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 0x10, 0x20, 0x30, 0x40};
  Image ai = Decode(a);
  EXPECT_EQ(ai.argb[0], 0x40302010u);
  EXPECT_TRUE(ai.hasAlpha);
  // Colour-mapped, 8-bit indices into a 24-bit map.
  Bytes m = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20,
             0, 0, 0xFF, 0xFF, 0, 0, /* map: red, blue */ 1, 0};
  EXPECT_EQ(Decode(m).argb, (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));
}

TEST(DdsDecode, UncompressedAndDxt1) {
  auto header = [](uint32_t w, uint32_t h, uint32_t pfFlags, uint32_t fourcc, uint32_t bits,
                   uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    Bytes d = {'D', 'D', 'S', ' '};
    Put32(d, 124); Put32(d, 0x1007); Put32(d, h); Put32(d, w); Put32(d, 0); Put32(d, 0); Put32(d, 1);
    for (int i = 0; i < 11; ++i) Put32(d, 0);
    Put32(d, 32); Put32(d, pfFlags); Put32(d, fourcc); Put32(d, bits);
    Put32(d, r); Put32(d, g); Put32(d, b); Put32(d, a);
    for (int i = 0; i < 5; ++i) Put32(d, 0);
    return d;
  };
  Bytes u = header(1, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  Put32(u, 0x80112233);
  Image ui = Decode(u);
  EXPECT_EQ(ui.argb[0], 0x80112233u);
  EXPECT_EQ(ui.srcFormat, d3dx::srcfmt::A8R8G8B8);
  // DXT1 4 x 4 block: c0 = red, c1 = blue (c0 > c1), indices 0,1,2,3 across the first row.
  Bytes d = header(4, 4, 0x4, d3dx::srcfmt::DXT1, 0, 0, 0, 0, 0);
  Put16(d, 0xF800); Put16(d, 0x001F); Put32(d, 0xE4);
  Image di = Decode(d);
  EXPECT_EQ(di.argb[0], 0xFFFF0000u);
  EXPECT_EQ(di.argb[1], 0xFF0000FFu);
  EXPECT_EQ(di.argb[2], 0xFFAA0055u);
  EXPECT_EQ(di.argb[4], 0xFFFF0000u);  // second row: index 0
}

TEST(PpmDecode, BinaryAndText) {
  std::string p6 = "P6\n# comment\n2 1\n255\n";
  Bytes b(p6.begin(), p6.end());
  for (uint8_t v : {255, 0, 0, 1, 2, 3}) b.push_back(v);
  EXPECT_EQ(Decode(b).argb, (std::vector<uint32_t>{0xFFFF0000, 0xFF010203}));
  std::string p2 = "P2 2 1 15\n15 0\n";
  EXPECT_EQ(Decode(Bytes(p2.begin(), p2.end())).argb,
            (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000}));
}

// Every format refuses broken files with a reason: cut short at several points, sizes out
// of range, garbage.
TEST(ImageDecode, CorruptAndTruncatedFilesFailWithAReason) {
  PngSpec s{4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 7), {}, {}};
  Bytes png = MakePng(s);
  Bytes bmp = MakeBmp(3, 2, 8, 0, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 1, 0, 0, 0, 1, 2, 0});
  Bytes bigBmp = MakeBmp(100000, 100000, 24, 0, {}, {0, 0, 0, 0});
  Bytes rleRunaway = MakeBmp(4, 2, 8, 1, {0x000000}, {0, 3, 1, 1});  // absolute run past the end
  Bytes tgaShort = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0, 24, 0, 1, 2, 3};
  std::string ppm = "P6 2 2 255\n\x01\x02";
  Bytes ppmShort(ppm.begin(), ppm.end());
  Bytes ddsShort = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  Bytes garbage = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0, 0, 0, 0, 0, 0, 0};

  struct Case { const char* name; Bytes bytes; } cases[] = {
      {"png header only", Bytes(png.begin(), png.begin() + 33)},
      {"png cut in data", Bytes(png.begin(), png.end() - 20)},
      {"png bad crc", [&] { Bytes b = png; b[30] ^= 0xFF; return b; }()},
      {"bmp cut in palette", Bytes(bmp.begin(), bmp.begin() + 56)},
      {"bmp cut in pixels", Bytes(bmp.begin(), bmp.end() - 3)},
      {"bmp huge", bigBmp},
      {"bmp rle runaway", rleRunaway},
      {"bmp header only", Bytes(bmp.begin(), bmp.begin() + 20)},
      {"tga short", tgaShort},
      {"tga map entries of 0 bits", Bytes{0, 1, 2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}},
      {"tga id past the end", Bytes{200, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}},
      {"ppm short", ppmShort},
      {"dds short", ddsShort},
      {"garbage", garbage},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    Image img;
    std::string why;
    EXPECT_FALSE(d3dx::DecodeImage(c.bytes.data(), c.bytes.size(), &img, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}
