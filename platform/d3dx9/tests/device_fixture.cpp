/*
 * Gives a test a window, a Direct3D 9 device and a temporary folder, then takes them down again.
 * SetUp creates them in order of dependence and stops at the first failure, so TearDown checks
 * each one before letting it go. In between, a test can write input files into the folder, draw,
 * and fetch the frame or a texture level as rows of 32-bit pixels without padding. Near then
 * compares such pixels with a tolerance.
 */
#include "device_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace d3dxtest {
namespace {

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace

void DeviceTest::SetUp() {
  // SetUp runs for each test, but a window class name can be registered only once in a process.
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "d3dxtest";
    RegisterClassExA(&wc);
    registered = true;
  }
  window_ = CreateWindowExA(0, "d3dxtest", "d3dxtest", WS_OVERLAPPEDWINDOW, 0, 0, kSize, kSize, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kSize;
  pp.BackBufferHeight = kSize;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  // ReadBack locks the back buffer, which needs this flag.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_),
            D3D_OK);
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/d3dxtest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
}

void DeviceTest::TearDown() {
  // A count above zero means the test left a device object unreleased, so leaks show up as
  // failures.
  if (dev_) EXPECT_EQ(dev_->Release(), 0u) << "something still holds the device";
  if (d3d_) d3d_->Release();
  if (window_) DestroyWindow(window_);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::vector<uint32_t> DeviceTest::ReadBack() {
  IDirect3DSurface9* bb = nullptr;
  EXPECT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  std::vector<uint32_t> out(kSize * kSize);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Copied row by row because Pitch may exceed the 256 bytes of a row.
  for (UINT y = 0; y < kSize; ++y)
    memcpy(&out[y * kSize], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, kSize * 4);
  bb->UnlockRect();
  bb->Release();
  return out;
}

std::vector<uint32_t> DeviceTest::ReadTexture(IDirect3DTexture9* t, UINT level) {
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(level, &d);
  // Assumes a format of 4 bytes per texel. The size comes from the level itself, so smaller mip
  // levels give shorter results.
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < d.Height; ++y)
    memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, d.Width * 4);
  t->UnlockRect(level);
  return out;
}

std::string DeviceTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = dir_ + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    // Empty input still creates the file, with zero length.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  // Compares byte by byte, alpha included, so a difference in one channel cannot carry into the
  // next. With tol 2, 0xFF804020 matches 0xFF824020 but not 0xFF834020.
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within " << std::dec
                                           << tol << " of 0x" << std::hex << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace d3dxtest
