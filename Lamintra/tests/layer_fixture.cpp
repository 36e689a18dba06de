#include "layer_fixture.h"

#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "plat.h"

namespace layertest {
namespace {

IDirect3DDevice9* g_device = nullptr;

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

bool ReadPng(const std::string& path, int w, int h, std::vector<uint32_t>* argb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_BGRA;  // bytes B G R A: an ARGB word on a little-endian machine
  if (img.width != unsigned(w) || img.height != unsigned(h)) {
    png_image_free(&img);
    return false;
  }
  argb->assign(size_t(w) * h, 0);
  return png_image_finish_read(&img, nullptr, argb->data(), w * 4, nullptr) != 0;
}

}  // namespace

int LoadTexture(IDirect3DTexture9** slot, const char* path) {
  *slot = nullptr;
  if (FAILED(D3DXCreateTextureFromFileExA(g_device, path, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                          D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                          D3DX_DEFAULT, 0xFFFF00FF, nullptr, nullptr, slot))) {
    *slot = nullptr;
    return 0;
  }
  return 1;
}

void LayerDeviceTest::SetUp() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "layertest";
    RegisterClassExA(&wc);
    registered = true;
  }
  window_ = CreateWindowExA(0, "layertest", "layertest", WS_OVERLAPPEDWINDOW, 0, 0, width_,
                            height_, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = UINT(width_);
  pp.BackBufferHeight = UINT(height_);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_),
            D3D_OK);
  ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
  g_device = dev_;
  char tmpl[] = "/tmp/layertest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  plat::ClearBoxLog();
}

void LayerDeviceTest::TearDown() {
  g_device = nullptr;
  if (sprite_) sprite_->Release();
  if (dev_) {
    ULONG left = dev_->Release();
    EXPECT_EQ(left, 0u) << "something still holds the device";
  }
  if (d3d_) d3d_->Release();
  if (window_) DestroyWindow(window_);
  std::error_code ec;
  if (!dir_.empty() && !HasFailure()) std::filesystem::remove_all(dir_, ec);
}

std::vector<uint32_t> LayerDeviceTest::ReadBack() {
  IDirect3DSurface9* bb = nullptr;
  std::vector<uint32_t> out(size_t(width_) * height_);
  if (FAILED(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb))) {
    ADD_FAILURE() << "GetBackBuffer";
    return out;
  }
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      out[size_t(y) * width_ + x] =
          0xFF000000u | reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x];
  bb->UnlockRect();
  bb->Release();
  return out;
}

std::vector<uint32_t> LayerDeviceTest::ReadTexture(IDirect3DTexture9* t) {
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < d.Height; ++y)
    memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, d.Width * 4);
  t->UnlockRect(0);
  return out;
}

std::string LayerDeviceTest::WriteImage(const std::string& name, int w, int h,
                                        const std::vector<uint32_t>& argb) {
  std::string path = dir_ + "/" + name;
  EXPECT_TRUE(WritePng(path, w, h, argb)) << path;
  return path;
}

std::vector<std::string> LayerDeviceTest::Boxes() {
  std::vector<std::string> out;
  for (const plat::BoxRecord& b : plat::BoxLog())
    for (unsigned i = 0; i < b.count; ++i) out.push_back(plat::Utf8ToCp932(b.caption + "|" + b.text));
  return out;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = unsigned(w);
  img.height = unsigned(h);
  img.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&img, path.c_str(), 0, argb.data(), w * 4, nullptr) != 0;
}

::testing::AssertionResult MatchesReference(const std::string& lib, const std::string& name,
                                            int w, int h, const std::vector<uint32_t>& argb,
                                            const std::string& dir, int tol, int allowed) {
  const std::string ref = std::string(STARGLADE_SOURCE_DIR) + "/" + lib + "/tests/data/" + name + ".png";
  const std::string out = dir + "/" + name + ".png";
  WritePng(out, w, h, argb);
  if (getenv("STARGLADE_UPDATE_REFERENCE") && !WritePng(ref, w, h, argb))
    return ::testing::AssertionFailure() << "cannot write " << ref;
  std::vector<uint32_t> expected;
  if (!ReadPng(ref, w, h, &expected))
    return ::testing::AssertionFailure() << "no reference " << ref << " of " << w << "x" << h
                                         << "; rendered: " << out;
  int off = 0;
  for (size_t i = 0; i < argb.size(); ++i)
    off += !Near(argb[i], expected[i], tol);
  if (off > allowed)
    return ::testing::AssertionFailure() << off << " pixels differ from " << ref
                                         << "; rendered: " << out;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (abs(a - e) > tol)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                           << std::dec << tol << " of 0x" << std::hex << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace layertest
