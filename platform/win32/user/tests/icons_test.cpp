// Cursor and icon files: .ico/.cur with BMP and PNG images, written by the test.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "plat.h"
#include "testsupport/temp_folder.h"
#include "win32/user/icofile.h"
#include "windows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits with the low byte first, the byte order of icon files: 0x0102 becomes 02
// 01. Higher bits are dropped.
void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// One directory entry and the bytes it points to. IconFile writes the hot spot for cursors and
// bitCount for icons, since both share the same two words of the entry. The defaults let the
// makers below fill in just size and data.
struct Image {
  int width, height;
  Bytes data;
  int hotX = 0, hotY = 0, bitCount = 32;
};

// An icon (type 1) or cursor (type 2) file holding the images.
Bytes IconFile(int type, const std::vector<Image>& images) {
  Bytes b;
  Put16(b, 0);
  Put16(b, type);
  Put16(b, images.size());
  // Image data starts behind the 6-byte header and 16 bytes per entry: at 22 for one image, at 54
  // for three.
  uint32_t offset = 6 + 16 * images.size();
  for (const Image& im : images) {
    // A size is one byte here, so 256 does not fit; the format writes it as 0.
    b.push_back(im.width == 256 ? 0 : im.width);
    b.push_back(im.height == 256 ? 0 : im.height);
    b.push_back(0);
    b.push_back(0);
    Put16(b, type == 2 ? im.hotX : 1);
    Put16(b, type == 2 ? im.hotY : im.bitCount);
    Put32(b, im.data.size());
    Put32(b, offset);
    // Offsets are added up in list order, so the loop below must append the data in that same
    // order.
    offset += im.data.size();
  }
  for (const Image& im : images) b.insert(b.end(), im.data.begin(), im.data.end());
  return b;
}

Bytes DibHeader(int w, int h, int bpp, int paletteSize) {
  Bytes b;
  Put32(b, 40);
  Put32(b, w);
  // The height counts the colour rows and the AND mask rows together: a 2 x 2 image says 4.
  Put32(b, h * 2);
  Put16(b, 1);
  Put16(b, bpp);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, paletteSize);
  Put32(b, 0);
  return b;
}

// 2 x 2, 32 bits, rows bottom-up: bottom row red (opaque), green (half); top row blue
// (opaque), white (transparent); AND mask all zero.
Image Dib32() {
  Bytes b = DibHeader(2, 2, 32, 0);
  // The bytes of a pixel are blue, green, red, alpha: 0, 0, 255, 255 is opaque red.
  const uint8_t px[] = {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255, 255, 255, 255, 0};
  b.insert(b.end(), px, px + sizeof px);
  // A mask row has one bit per pixel and is padded to 4 bytes, so two pixels still take a whole
  // 32-bit word.
  for (int row = 0; row < 2; ++row) Put32(b, 0);
  return {2, 2, b};
}

// 2 x 2, 4 bits with a palette; the AND mask makes the top-right pixel transparent.
Image Dib4() {
  // The palette size must match the two entries that follow, because the pixel rows start right
  // behind them. Without the count, 4 bits would mean 16 entries.
  Bytes b = DibHeader(2, 2, 4, 2);
  Put32(b, 0x00000000);                    // index 0: black
  Put32(b, 0x00FFFF00);                    // index 1: yellow (BGRX: 00 FF FF 00 -> B=0,G=255,R=255)
  const uint8_t rows[] = {0x10, 0, 0, 0,   // bottom row: 1, 0
                          0x01, 0, 0, 0,   // top row: 0, 1
                          0x00, 0, 0, 0,   // AND mask, bottom row
                          0x40, 0, 0, 0};  // AND mask, top row: the second pixel
  b.insert(b.end(), rows, rows + sizeof rows);
  Image im{2, 2, b};
  // This reaches just the directory entry; the DIB header carries its own bit count.
  im.bitCount = 4;
  return im;
}

// Makes an opaque image of one colour, with red as given and green and blue 0. A test can then
// tell by the red value which image it got back.
Image Png(int w, int h, uint8_t r) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    pixels[i * 4] = r;
    pixels[i * 4 + 3] = 255;
  }
  png_alloc_size_t size = 0;
  // The first call has no buffer and reports the size needed; the second one writes. The final
  // resize keeps the length that was really written.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return {w, h, out};
}

// Packs the bytes by hand, so the result reads 0xRRGGBBAA on any byte order. It expects four bytes
// per pixel with red first, and steps by pitch because rows may be padded.
uint32_t Pixel(SDL_Surface* s, int x, int y) {
  const uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];  // RGBA
}

// Owns the decoded surface and frees it at the end of its scope. A copy would free the same
// surface twice, so Decode fills one in through a pointer.
struct Decoded {
  bool ok;
  std::string why;
  plat::user::IconImage image;
  ~Decoded() { SDL_FreeSurface(image.surface); }
};

void Decode(const Bytes& file, int w, int h, Decoded* d) {
  d->ok = plat::user::DecodeIconFile(file, w, h, &d->image, &d->why);
}

TEST(IconFile, BitmapImagesWithAlphaPaletteAndMask) {
  Decoded d32;
  Decode(IconFile(1, {Dib32()}), 0, 0, &d32);
  ASSERT_TRUE(d32.ok) << d32.why;
  ASSERT_EQ(d32.image.surface->w, 2);
  EXPECT_EQ(Pixel(d32.image.surface, 0, 0), 0x0000FFFFu);  // top-left: blue
  EXPECT_EQ(Pixel(d32.image.surface, 1, 0), 0xFFFFFF00u);  // transparent white
  EXPECT_EQ(Pixel(d32.image.surface, 0, 1), 0xFF0000FFu);  // bottom-left: red
  EXPECT_EQ(Pixel(d32.image.surface, 1, 1), 0x00FF0080u);

  Decoded d4;
  Decode(IconFile(1, {Dib4()}), 0, 0, &d4);
  ASSERT_TRUE(d4.ok) << d4.why;
  EXPECT_EQ(Pixel(d4.image.surface, 0, 0), 0x000000FFu);
  // Just the alpha is compared; the colour under a masked pixel is left open.
  EXPECT_EQ(Pixel(d4.image.surface, 1, 0) & 0xFF, 0u);    // masked out
  EXPECT_EQ(Pixel(d4.image.surface, 0, 1), 0xFFFF00FFu);  // yellow
  EXPECT_EQ(Pixel(d4.image.surface, 1, 1), 0x000000FFu);
}

TEST(IconFile, PngImagesAndTheNearestSize) {
  // The red values 10, 20 and 30 mark which entry was picked.
  Bytes file = IconFile(1, {Png(16, 16, 10), Png(32, 32, 20), Png(48, 48, 30)});
  Decoded d;
  Decode(file, 32, 32, &d);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.image.surface->w, 32);
  EXPECT_EQ(Pixel(d.image.surface, 5, 5), 0x140000FFu);
  // No exact entry: the nearest is scaled to the size asked.
  Decoded near;
  // 40 is 8 away from both 32 and 48, so this also pins the tie: red 20 means the 32 x 32 entry
  // won. Scaling a single colour does not change it.
  Decode(file, 40, 40, &near);
  ASSERT_TRUE(near.ok);
  EXPECT_EQ(near.image.surface->w, 40);
  EXPECT_EQ(Pixel(near.image.surface, 5, 5) >> 24, 20u);
}

TEST(IconFile, CursorHotSpot) {
  Image im = Png(32, 32, 1);
  im.hotX = 3;
  im.hotY = 7;
  Decoded d;
  // The size asked equals the image's, so the hot spot comes back unscaled.
  Decode(IconFile(2, {im}), 32, 32, &d);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.image.hotX, 3);
  EXPECT_EQ(d.image.hotY, 7);
}

TEST(IconFile, CorruptFilesAreRefusedWithAReason) {
  Bytes good = IconFile(1, {Dib32()});
  Bytes wrongType = good;
  wrongType[2] = 3;
  Bytes outside = good;
  // The entry starts at 6 and its offset field 12 bytes later. The offset goes from 22 to 240,
  // while the file has 86 bytes.
  outside[6 + 12] = 0xF0;  // image offset beyond the end
  // The entry still claims 64 bytes from offset 22, which now ends 20 bytes past the file.
  Bytes truncated(good.begin(), good.end() - 20);
  Bytes badHeader = good;
  badHeader[22 + 4] = 0;  // width 0
  Image badPng = Png(4, 4, 1);
  // IconFile takes the length from the shortened data, so the directory is consistent and the PNG
  // decoder has to find the damage.
  badPng.data.resize(20);
  Image bpp16{2, 2, DibHeader(2, 2, 16, 0)};
  // 16 bytes are the right amount for 2 x 2 at 16 bits: 8 of pixels and 8 of mask. That leaves the
  // bit count as the thing to refuse.
  bpp16.data.resize(40 + 16);
  // The reason is searched for as a part of the message, so the message may say more around it.
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an icon or cursor file"},
      {"wrong type", wrongType, "not an icon or cursor file"},
      {"animated", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "animated cursors are not supported"},
      {"no entries", IconFile(1, {}), "image directory truncated"},
      {"directory cut", Bytes(good.begin(), good.begin() + 12), "image directory truncated"},
      {"outside", outside, "lies outside the file"},
      {"truncated", truncated, "lies outside the file"},
      {"bad header", badHeader, "image size out of range"},
      {"bad png", IconFile(1, {badPng}), "bad PNG image"},
      {"16 bits", IconFile(1, {bpp16}), "16 bits per pixel are not supported"},
  };
  for (const auto& c : cases) {
    Decoded d;
    Decode(c.file, 32, 32, &d);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_NE(d.why.find(c.reason), std::string::npos) << c.name << ": " << d.why;
  }
}

class IconApi : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    return folder_.Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  testsupport::TempFolder folder_{"icons"};
  // Initialised from folder_, so it must stay declared after it.
  const std::string dir_ = folder_.str();
};

TEST_F(IconApi, FilesLoadAndGoOnTheWindow) {
  std::string ico = Write("game.ico", IconFile(1, {Dib32(), Png(32, 32, 9)}));
  std::string cur = Write("Arrow.CUR", IconFile(2, {Png(32, 32, 1)}));
  const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED;
  HANDLE icon = LoadImageA(nullptr, ico.c_str(), IMAGE_ICON, 0, 0, flags);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadImageA(nullptr, ico.c_str(), IMAGE_ICON, 0, 0, flags), icon);  // shared
  // The path goes through the game's path rules: any case finds the file.
  HCURSOR cursor = LoadCursorFromFileA((dir_ + "/arrow.cur").c_str());
  ASSERT_NE(cursor, nullptr);
  (void)cur;

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hIcon = static_cast<HICON>(icon);
  wc.hCursor = cursor;
  wc.lpszClassName = "IconWindow";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND w = CreateWindowExA(0, "IconWindow", "", WS_SYSMENU, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  // SetCursor returns the cursor it replaces. The first answer is null although CreateWindowExA
  // has already applied the class's cursor.
  EXPECT_EQ(SetCursor(cursor), nullptr);
  EXPECT_EQ(SetCursor(nullptr), cursor);
  // The window has to go before the class: UnregisterClassA returns FALSE while a window of the
  // class exists.
  DestroyWindow(w);
  EXPECT_TRUE(DestroyCursor(cursor));
  // The cursor was loaded unshared, so the first call ended it and the handle is no longer valid.
  EXPECT_FALSE(DestroyCursor(cursor));
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));  // shared: stays valid
  EXPECT_TRUE(UnregisterClassA("IconWindow", nullptr));
}

TEST_F(IconApi, FilesThatDoNotLoadGiveNullAndOneLine) {
  // The header announces one entry, but the file ends before it.
  std::string corrupt = Write("bad.ico", {0, 0, 1, 0, 1, 0});
  const UINT flags = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadImageA(nullptr, (dir_ + "/missing.ico").c_str(), IMAGE_ICON, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, corrupt.c_str(), IMAGE_ICON, 0, 0, flags), nullptr);
  EXPECT_EQ(LoadCursorFromFileA(corrupt.c_str()), nullptr);
  EXPECT_EQ(LoadCursorFromFileA(""), nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[platform] LoadImageA: " + dir_ + "/missing.ico: "), std::string::npos)
      << err;
  EXPECT_NE(err.find("[platform] LoadCursorFromFileA: " + corrupt + ": image directory truncated"),
            std::string::npos)
      << err;
  // Four failing calls, one line for each, the empty name included.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4);
}

TEST_F(IconApi, SystemHandlesAndRefusedRequests) {
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);
  std::string ico = Write("i.ico", IconFile(1, {Dib32()}));
  EXPECT_EQ(LoadImageA(nullptr, ico.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, ico.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_MONOCHROME),
            nullptr);
  EXPECT_EQ(LoadImageA(nullptr, "IDI_GAME", IMAGE_ICON, 0, 0, 0), nullptr);  // no resources
  std::string err = ::testing::internal::GetCapturedStderr();
  // One line for each of the four refused loads above; writing the file in between prints nothing.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
  // Without LR_DEFAULTSIZE a zero size is the image's own.
  HANDLE own = LoadImageA(nullptr, ico.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
  EXPECT_NE(own, nullptr);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(own)));
}

}  // namespace
