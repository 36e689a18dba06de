// Textures from files through the real device: sizes, the unscaled copy with its colour
// key, the stretched power-of-two form with its mip chain, explicit sizes, paths, failures.
#include "device_fixture.h"

#include <cstring>

using d3dxtest::DeviceTest;
using d3dxtest::Near;

namespace {

// Appends the low 16 bits, low byte first; higher bits are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
// Low half first, so 0x01020304 is stored as 04 03 02 01.
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// A 24-bit bottom-up BMP of the given ARGB pixels (rows top-down).
std::vector<uint8_t> Bmp24(uint32_t w, uint32_t h, const std::vector<uint32_t>& px) {
  // Rows are padded to a multiple of 4 bytes: w = 5 gives 15, rounded up to 16, and with h = 3 a
  // file of 54 + 48 = 102 bytes.
  uint32_t stride = (w * 3 + 3) & ~3u, size = 54 + stride * h;
  std::vector<uint8_t> b = {'B', 'M'};
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
  Put32(b, size); Put32(b, 0); Put32(b, 54);
  Put32(b, 40); Put32(b, w); Put32(b, h); Put16(b, 1); Put16(b, 24); Put32(b, 0);
  Put32(b, stride * h); Put32(b, 2835); Put32(b, 2835); Put32(b, 0); Put32(b, 0);
  // Last row first, as bottom-up storage wants. The test before the decrement lets the unsigned y
  // visit 0 and stop without wrapping.
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = px[y * w + x];
      // Stored blue, green, red. Alpha is dropped, so the pixels passed in should be opaque if
      // they are to be compared after loading.
      b.push_back(c & 255); b.push_back((c >> 8) & 255); b.push_back((c >> 16) & 255);
    }
    for (uint32_t k = w * 3; k < stride; ++k) b.push_back(0);
  }
  return b;
}

// Used both as a pixel and as the colour key, so its alpha must be 0xFF, the value a pixel without
// stored alpha gets on loading.
constexpr uint32_t kMagenta = 0xFFFF00FF;

}  // namespace

// Adds nothing to the fixture; it only gives these tests their own suite name.
class TextureLoad : public DeviceTest {};

TEST_F(TextureLoad, UnscaledIntoTopLeftWithColourKey) {
  // 5 x 3: a red row, a row with magenta in the middle, a blue row.
  std::vector<uint32_t> px = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                              0xFF00FF00, 0xFF00FF00, kMagenta,   0xFF00FF00, 0xFF00FF00,
                              0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  std::string path = WriteFile("img.bmp", Bmp24(5, 3, px));
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  // Default sizes round up to powers of two, 5 to 8 and 3 to 4, while D3DX_FILTER_NONE copies the
  // image unscaled into the larger texture.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, kMagenta, &info,
                                         nullptr, &tex),
            D3D_OK);
  // The info describes the file, so it keeps 5 x 3 and the 24-bit format although the texture
  // differs in both.
  EXPECT_EQ(info.Width, 5u);
  EXPECT_EQ(info.Height, 3u);
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  D3DSURFACE_DESC d{};
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 8u);
  EXPECT_EQ(d.Height, 4u);
  // The source has no alpha, but the colour key needs it to mark cleared texels; without a key the
  // plain form below gets X8R8G8B8.
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  std::vector<uint32_t> t = ReadTexture(tex);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // Both the keyed texel and the padding are fully zero, colour included: (2, 1) is px[7],
      // magenta, and (5, 0) lies outside the image.
      uint32_t want = (x < 5 && y < 3) ? (px[y * 5 + x] == kMagenta ? 0 : px[y * 5 + x]) : 0;
      EXPECT_EQ(t[y * 8 + x], want) << x << "," << y;
    }
  tex->Release();
}

TEST_F(TextureLoad, PlainFormStretchesToPowersOfTwoWithFullChain) {
  // 3 x 3, left column white and the rest black: stretched to 4 x 4, three levels.
  std::vector<uint32_t> px(9, 0xFF000000);
  px[0] = px[3] = px[6] = 0xFFFFFFFF;
  std::string path = WriteFile("s.bmp", Bmp24(3, 3, px));
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev_, path.c_str(), &tex), D3D_OK);
  // The chain is 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(tex->GetLevelCount(), 3u);
  D3DSURFACE_DESC d{};
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 4u);
  EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
  std::vector<uint32_t> t = ReadTexture(tex);
  // Stretched, not copied: the left texels stay white, the right ones black, none transparent.
  EXPECT_GT(t[4] & 0xFF, 200u);
  EXPECT_LT(t[7] & 0xFF, 30u);
  for (uint32_t c : t) EXPECT_EQ(c >> 24, 0xFFu);
  std::vector<uint32_t> last = ReadTexture(tex, 2);
  // Fatal, because last[0] is read next.
  ASSERT_EQ(last.size(), 1u);
  // One white column in three averages 255 / 3 = 85, or 0x55. The OR sets the top byte so that
  // only the colour is compared.
  EXPECT_TRUE(Near(last[0] | 0xFF000000, 0xFF555555, 40));  // about a third white
  tex->Release();
}

TEST_F(TextureLoad, ExplicitAndNonPowerOfTwoSizes) {
  std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::string path = WriteFile("q.bmp", Bmp24(2, 2, px));
  IDirect3DTexture9* tex = nullptr;
  // 2 x 2 to 8 x 8 with the point filter: 4 x 4 blocks.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev_, path.c_str(), 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, nullptr, nullptr, &tex),
            D3D_OK);
  std::vector<uint32_t> t = ReadTexture(tex);
  // Source texel (0, 0) fills columns and rows 0..3, so (3, 3) is still red and (4, 0) is the
  // first green one. Any blending would break these exact matches.
  EXPECT_EQ(t[0], 0xFFFF0000u);
  EXPECT_EQ(t[3 * 8 + 3], 0xFFFF0000u);
  EXPECT_EQ(t[4], 0xFF00FF00u);
  EXPECT_EQ(t[7 * 8 + 7], 0xFFFFFFFFu);
  tex->Release();
  // D3DX_DEFAULT_NONPOW2 keeps the image's own sides.
  std::string odd = WriteFile("odd.bmp", Bmp24(5, 3, std::vector<uint32_t>(15, 0xFF102030)));
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev_, odd.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                         nullptr, &tex),
            D3D_OK);
  D3DSURFACE_DESC d{};
  tex->GetLevelDesc(0, &d);
  // The power-of-two default would have given 8 x 4.
  EXPECT_EQ(d.Width, 5u);
  EXPECT_EQ(d.Height, 3u);
  tex->Release();
}

TEST_F(TextureLoad, AlphaImagesLandInAnAlphaFormat) {
  // A 2 x 1 32-bit top-left TGA with alpha 0x80 and 0x00.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28,
                              0x30, 0x20, 0x10, 0x80, 0xFF, 0xFF, 0xFF, 0x00};
  std::string path = WriteFile("a.tga", tga);
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &tex),
            D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  D3DSURFACE_DESC d{};
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  std::vector<uint32_t> t = ReadTexture(tex);
  // The file stores blue, green, red, alpha: 30 20 10 80 reads back as 0x80102030.
  EXPECT_EQ(t[0], 0x80102030u);
  // A texel with alpha 0 keeps its colour; it is neither cleared nor premultiplied.
  EXPECT_EQ(t[1], 0x00FFFFFFu);
  tex->Release();
}

TEST_F(TextureLoad, PathsAreFoundCaseInsensitively) {
  std::string path = WriteFile("Mixed.BMP", Bmp24(1, 1, {0xFF123456}));
  // Differs from the file on disk only in case, so on a case-sensitive file system opening the
  // path as given would not find it.
  std::string asked = dir_ + "/mixed.bmp";
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev_, asked.c_str(), &tex), D3D_OK);
  EXPECT_EQ(ReadTexture(tex)[0], 0xFF123456u);
  tex->Release();
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(asked.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 1u);
  // A Japanese name, on disk in UTF-8, asked for in code page 932 ("画像.bmp").
  WriteFile("\xE7\x94\xBB\xE5\x83\x8F.bmp", Bmp24(2, 1, {0xFF000000, 0xFFFFFFFF}));
  // The name before the extension is four bytes here and six on disk, so it has to be converted
  // before the lookup can match.
  std::string cp932 = dir_ + "/\x89\xE6\x91\x9C.bmp";
  ASSERT_EQ(D3DXGetImageInfoFromFileA(cp932.c_str(), &info), D3D_OK);
  // info still held 1 from the previous image, so 2 proves that this file was the one read.
  EXPECT_EQ(info.Width, 2u);
}

TEST_F(TextureLoad, MissingCorruptAndRefusedInputFail) {
  IDirect3DTexture9* tex = nullptr;
  std::string missing = dir_ + "/none.png";
  EXPECT_EQ(D3DXCreateTextureFromFileA(dev_, missing.c_str(), &tex), D3DXERR_INVALIDDATA);
  std::vector<uint8_t> bmp = Bmp24(4, 4, std::vector<uint32_t>(16, 0xFF000000));
  // The header still declares 54 + 48 = 102 bytes but 92 remain, so the last stored row, the top
  // one, is incomplete.
  bmp.resize(bmp.size() - 10);
  std::string cut = WriteFile("cut.bmp", bmp);
  EXPECT_EQ(D3DXCreateTextureFromFileA(dev_, cut.c_str(), &tex), D3DXERR_INVALIDDATA);
  EXPECT_EQ(tex, nullptr);
  // A filter flag that is not implemented is refused, not ignored.
  std::string ok = WriteFile("ok.bmp", Bmp24(1, 1, {0xFF000000}));
  // The file itself is valid, so the refusal can only come from the arguments.
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev_, ok.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                         D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, D3DX_DEFAULT, 0, nullptr,
                                         nullptr, &tex),
            D3DERR_INVALIDCALL);
  // A null path is a caller error and gets a different code from a file that is absent or damaged.
  EXPECT_EQ(D3DXCreateTextureFromFileA(dev_, nullptr, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
}
