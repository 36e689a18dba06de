// Textures from image files: decode, colour key, fit to the requested size (scaled, or
// copied unscaled into the top-left corner), build the mip chain and write every level
// through the texture's LockRect.
#include <algorithm>
#include <cstring>
#include <string>

#include "d3dx9/image/decode.h"
#include "d3dx9/image/resample.h"
#include "d3dx9tex.h"
#include "plat.h"

namespace {

using d3dx::Image;
using d3dx::Kernel;

// Gives the smallest power of two that is at least v: 640 gives 1024, 512 stays 512, and 0 gives
// 1. The bound at 1 << 30 ends the loop for huge values, where p would otherwise be shifted out to
// 0 and never reach v.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

// Counts the levels down to 1 x 1, halving both sides and holding the shorter one at 1. For 256 x
// 64 that is 256x64, 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1: nine levels.
UINT FullChain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

// The kernel of a filter value; false when the value or a flag is not one we implement.
bool FilterKernel(DWORD filter, bool mip, Kernel* k, bool* none, const char* call) {
  // D3DX_DEFAULT has all bits set, so it must be replaced before the split below, or its upper
  // half would be rejected as unknown flags.
  if (filter == D3DX_DEFAULT) filter = mip ? D3DX_FILTER_BOX : (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
  DWORD base = filter & 0xFFFF, flags = filter & ~0xFFFFu;
  // Dithering only matters below eight bits a channel; the 16-bit conversions truncate.
  if (flags & ~DWORD(D3DX_FILTER_DITHER | D3DX_FILTER_DITHER_DIFFUSION)) {
    plat::LogFailure(call, "%s filter flags 0x%X are not supported", mip ? "mip" : "image",
                     unsigned(flags));
    return false;
  }
  *none = false;
  switch (base) {
    // NONE still yields a usable kernel. For the top level the caller sees the flag and copies
    // without scaling; mip levels are then built with Point.
    case D3DX_FILTER_NONE: *none = true; *k = Kernel::Point; return true;
    case D3DX_FILTER_POINT: *k = Kernel::Point; return true;
    case D3DX_FILTER_LINEAR: *k = Kernel::Linear; return true;
    case D3DX_FILTER_TRIANGLE: *k = Kernel::Triangle; return true;
    case D3DX_FILTER_BOX: *k = Kernel::Box; return true;
  }
  // A filter of 0 ends here too, because D3DX_FILTER_NONE is 1.
  plat::LogFailure(call, "%s filter %u is not a D3DX filter", mip ? "mip" : "image", unsigned(base));
  return false;
}

// The formats we can write, and how.
bool Writable(D3DFORMAT f) {
  // Keep this list in step with the switch in WriteRow. A format accepted here without a case
  // there would be written as 16-bit zeros.
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_L8: case D3DFMT_A8:
      return true;
    default:
      return false;
  }
}

// Converts w pixels from 0xAARRGGBB to the texture format. The 32-bit and 8-bit cases store their
// own result and continue; the 16-bit cases break out to the shared two-byte store below the
// switch.
void WriteRow(D3DFORMAT f, const uint32_t* src, uint32_t w, uint8_t* dst) {
  for (uint32_t x = 0; x < w; ++x) {
    uint32_t c = src[x], a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    uint16_t v16 = 0;
    switch (f) {
      case D3DFMT_A8R8G8B8: memcpy(dst + 4 * x, &c, 4); continue;
      case D3DFMT_X8R8G8B8: c |= 0xFF000000u; memcpy(dst + 4 * x, &c, 4); continue;
      // The weights add up to 256, so white gives 255 * 256 >> 8 = 255 and the result always fits
      // a byte.
      case D3DFMT_L8: dst[x] = uint8_t((r * 77 + g * 150 + b * 29) >> 8); continue;
      case D3DFMT_A8: dst[x] = uint8_t(a); continue;
      // Each channel keeps its top bits: r 255, g 128, b 0 becomes 31 << 11 | 32 << 5 | 0 =
      // 0xFC00.
      case D3DFMT_R5G6B5: v16 = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
      case D3DFMT_X1R5G5B5: v16 = uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
      // One bit of alpha is left, so 128 and above count as opaque and 127 and below as
      // transparent.
      case D3DFMT_A1R5G5B5: v16 = uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
      case D3DFMT_A4R4G4B4: v16 = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
      default: break;
    }
    memcpy(dst + 2 * x, &v16, 2);
  }
}

// Describes the decoded file, not the texture made from it: a 640 x 480 picture is reported as
// such even when the texture becomes 1024 x 512.
void FillInfo(const Image& img, D3DXIMAGE_INFO* info) {
  info->Width = img.width;
  info->Height = img.height;
  info->Depth = 1;
  info->MipLevels = img.mipLevels;
  info->Format = D3DFORMAT(img.srcFormat);
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIMAGE_FILEFORMAT(uint32_t(img.fileFormat));
}

// Shared by the file and memory entry points. It uses up img: the colour key edits the pixels and
// they are released before the texture is created. info is filled before the size and format
// checks, so it can be set even when the call fails, whereas *out is written only on success.
HRESULT CreateFromImage(LPDIRECT3DDEVICE9 dev, Image& img, const char* what, UINT width, UINT height,
                        UINT mips, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                        DWORD mipFilter, D3DCOLOR key, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                        LPDIRECT3DTEXTURE9* out) {
  const char* call = "D3DXCreateTextureFromFileExA";
  Kernel kernel, mipKernel;
  bool unscaled, mipNone;
  if (!FilterKernel(filter, false, &kernel, &unscaled, call) ||
      !FilterKernel(mipFilter, true, &mipKernel, &mipNone, call))
    return D3DERR_INVALIDCALL;
  if (info) FillInfo(img, info);
  if (palette) memset(palette, 0, 256 * sizeof(PALETTEENTRY));  // never a palettised texture

  // The whole 32-bit value must match, alpha included, so 0xFF000000 removes opaque black only.
  // This has to come before scaling, since filtered pixels along an edge would no longer equal the
  // key.
  if (key != 0) {
    for (uint32_t& c : img.argb)
      if (c == key) c = 0;
  }
  bool alpha = img.hasAlpha || key != 0;
  // Turns the special size values into real ones before the limit test, which they would fail as
  // huge numbers. For a side of 300, 0 or D3DX_DEFAULT gives 512, the two keep-the-size values
  // give 300, and any other request is taken as it is.
  auto side = [](UINT asked, uint32_t own) -> UINT {
    if (asked == 0 || asked == D3DX_DEFAULT) return NextPow2(own);
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return own;
    return asked;
  };
  UINT w = side(width, img.width), h = side(height, img.height);
  if (w > d3dx::kMaxImageSide || h > d3dx::kMaxImageSide) {
    plat::LogFailure(call, "%s: texture size %u x %u is too large", what, w, h);
    return D3DERR_INVALIDCALL;
  }
  UINT full = FullChain(w, h);
  // No request can exceed the full chain: asking for 20 levels at 256 x 64 gives 9.
  UINT levels = (mips == 0 || mips == D3DX_DEFAULT) ? full
                : mips == D3DX_FROM_FILE ? std::min(img.mipLevels, full)
                                         : std::min(mips, full);
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE)
    format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  // Tested only after the default format has been chosen, as D3DFMT_UNKNOWN itself is not
  // writable.
  if (!Writable(format)) {
    plat::LogFailure(call, "%s: texture format %u is not supported by the loader", what, unsigned(format));
    return D3DERR_INVALIDCALL;
  }

  // The top level.
  std::vector<uint32_t> level;
  // A 100 x 50 image in a 128 x 64 texture fills the first 100 pixels of the first 50 rows, and
  // the rest stays 0, transparent black. An image larger than the texture is cropped at the right
  // and bottom.
  if (unscaled) {
    level.assign(size_t(w) * h, 0);
    uint32_t cw = std::min(w, img.width), ch = std::min(h, img.height);
    for (uint32_t y = 0; y < ch; ++y)
      std::copy_n(img.argb.data() + size_t(y) * img.width, cw, level.data() + size_t(y) * w);
  } else {
    level = d3dx::Resample(img.argb.data(), img.width, img.height, w, h, kernel);
  }
  // From here on only level is needed. clear alone would keep the capacity, so shrink_to_fit asks
  // for the memory back before the texture is allocated.
  img.argb.clear();
  img.argb.shrink_to_fit();

  IDirect3DTexture9* tex = nullptr;
  HRESULT hr = dev->CreateTexture(w, h, levels, usage, format, pool, &tex, nullptr);
  if (FAILED(hr) && format == D3DFMT_X8R8G8B8) {
    format = D3DFMT_A8R8G8B8;  // every pixel is opaque, so the alpha format shows the same
    hr = dev->CreateTexture(w, h, levels, usage, format, pool, &tex, nullptr);
  }
  if (FAILED(hr) || !tex) {
    plat::LogFailure(call, "%s: CreateTexture(%u x %u, %u levels) failed (0x%08X)", what, w, h,
                     levels, unsigned(hr));
    return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
  }
  // The texture may hold a different number of levels than requested, so the loop follows its own
  // count.
  levels = tex->GetLevelCount();
  UINT lw = w, lh = h;
  // At the top of each pass level holds the pixels of the level before, sized lw x lh. Each mip is
  // made from that one, not from the top level, so the order matters.
  for (UINT l = 0; l < levels; ++l) {
    if (l > 0) {
      UINT nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
      // lw and lh must still be the old size here, as they describe the source; they change only
      // afterwards.
      level = d3dx::Resample(level.data(), lw, lh, nw, nh, mipKernel);
      lw = nw;
      lh = nh;
    }
    D3DLOCKED_RECT lr;
    hr = tex->LockRect(l, &lr, nullptr, 0);
    if (FAILED(hr)) {
      plat::LogFailure(call, "%s: LockRect of level %u failed (0x%08X)", what, l, unsigned(hr));
      // The half-filled texture is dropped here, and the caller's pointer stays untouched.
      tex->Release();
      return hr;
    }
    // Pitch can be larger than the bytes in a row, so each row's start is computed from it.
    for (UINT y = 0; y < lh; ++y)
      WriteRow(format, level.data() + size_t(y) * lw, lw, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
    tex->UnlockRect(l);
  }
  *out = tex;
  return S_OK;
}

HRESULT DecodeBytes(const uint8_t* data, size_t size, const char* what, const char* call, Image* img) {
  std::string why;
  if (!d3dx::DecodeImage(data, size, img, &why)) {
    plat::LogFailure(call, "%s: %s", what, why.c_str());
    return D3DXERR_INVALIDDATA;
  }
  return S_OK;
}

// A file that can't be read and one that can't be decoded return the same code; only the logged
// reason tells them apart.
HRESULT LoadFile(const char* file, const char* call, Image* img) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!d3dx::ReadGameFile(file, &bytes, &why)) {
    plat::LogFailure(call, "%s: %s", file ? file : "(null)", why.c_str());
    return D3DXERR_INVALIDDATA;
  }
  return DecodeBytes(bytes.data(), bytes.size(), file, call, img);
}

}  // namespace

WIN_EXTERN_C_BEGIN

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR file, D3DXIMAGE_INFO* info) {
  if (!file || !info) {
    plat::LogFailure("D3DXGetImageInfoFromFileA", "null argument");
    return D3DERR_INVALIDCALL;
  }
  // The whole image is decoded to get these few fields, so this costs as much as the decoding part
  // of a load. On failure info is left as it was.
  Image img;
  HRESULT hr = LoadFile(file, "D3DXGetImageInfoFromFileA", &img);
  if (SUCCEEDED(hr)) FillInfo(img, info);
  return hr;
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 dev, LPCSTR file, UINT width, UINT height,
                                            UINT mips, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR key,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                            LPDIRECT3DTEXTURE9* out) {
  const char* call = "D3DXCreateTextureFromFileExA";
  if (!dev || !file || !out) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  Image img;
  HRESULT hr = LoadFile(file, call, &img);
  if (FAILED(hr)) return hr;
  return CreateFromImage(dev, img, file, width, height, mips, usage, format, pool, filter, mipFilter,
                         key, info, palette, out);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 dev, LPCVOID data, UINT size,
                                                   UINT width, UINT height, UINT mips, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                   DWORD mipFilter, D3DCOLOR key, D3DXIMAGE_INFO* info,
                                                   PALETTEENTRY* palette, LPDIRECT3DTEXTURE9* out) {
  const char* call = "D3DXCreateTextureFromFileInMemoryEx";
  if (!dev || !data || !out) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  Image img;
  HRESULT hr = DecodeBytes(static_cast<const uint8_t*>(data), size, "(memory)", call, &img);
  if (FAILED(hr)) return hr;
  return CreateFromImage(dev, img, "(memory)", width, height, mips, usage, format, pool, filter,
                         mipFilter, key, info, palette, out);
}

// With these defaults a 300 x 200 file becomes a 512 x 256 managed texture with all 10 levels,
// scaled by the triangle filter, with box-filtered mips and no colour key.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 dev, LPCSTR file, LPDIRECT3DTEXTURE9* out) {
  return D3DXCreateTextureFromFileExA(dev, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      nullptr, nullptr, out);
}

WIN_EXTERN_C_END
