/*
 * Opens a Direct3D device on a window of its own and copies surfaces and textures out as tightly
 * packed 32-bit words. Open makes the window, the interface and the device in that order, and
 * Close releases them in reverse. The fixture moves the three handles between a short-lived
 * OffscreenDevice and its own members, so a test can swap them in between. Failed locks are
 * reported as test failures rather than thrown.
 */
#include "testsupport/offscreen_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {
namespace {

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);
  done = true;
}

}  // namespace

D3DPRESENT_PARAMETERS PresentParameters(const DeviceOptions& o) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = o.width;
  pp.BackBufferHeight = o.height;
  pp.BackBufferFormat = o.backFormat;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // D3DFMT_UNKNOWN switches the automatic depth buffer off; any other format has the device make
  // one.
  pp.EnableAutoDepthStencil = o.depthFormat != D3DFMT_UNKNOWN;
  pp.AutoDepthStencilFormat = o.depthFormat;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return pp;
}

// A failure leaves what was made so far in the members: if CreateDevice fails, window and d3d are
// still set. The caller has to call Close in that case too.
bool OffscreenDevice::Open(const DeviceOptions& o) {
  RegisterOnce();
  window = CreateWindowExA(0, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW, 0, 0, int(o.width),
                           int(o.height), nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    fprintf(stderr, "[testsupport] the test window could not be made\n");
    return false;
  }
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) {
    fprintf(stderr, "[testsupport] Direct3DCreate9 failed\n");
    return false;
  }
  D3DPRESENT_PARAMETERS pp = PresentParameters(o);
  HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  if (FAILED(hr)) {
    device = nullptr;
    fprintf(stderr, "[testsupport] CreateDevice failed: 0x%08X\n", unsigned(hr));
    return false;
  }
  return true;
}

ULONG OffscreenDevice::Close() {
  // Release returns the count that remains. The device goes before the interface and the window it
  // was created with.
  ULONG left = device ? device->Release() : 0;
  device = nullptr;
  if (d3d) d3d->Release();
  d3d = nullptr;
  if (window) DestroyWindow(window);
  window = nullptr;
  return left;
}

// Copies four bytes a pixel, so the surface must have a 32-bit format. If the lock fails, the
// result still has its full size, filled with zeros, and indexing into it stays in range.
std::vector<uint32_t> ReadSurface(IDirect3DSurface9* s) {
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  D3DLOCKED_RECT lr{};
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    ADD_FAILURE() << "LockRect of the surface failed";
    return out;
  }
  // Rows in the locked memory lie Pitch bytes apart, which may be more than Width * 4; copying row
  // by row leaves the padding out.
  for (UINT y = 0; y < d.Height; ++y)
    memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch,
           d.Width * 4);
  s->UnlockRect();
  return out;
}

std::vector<uint32_t> ReadBackBuffer(IDirect3DDevice9* dev) {
  IDirect3DSurface9* bb = nullptr;
  if (FAILED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb))) {
    ADD_FAILURE() << "GetBackBuffer";
    return {};
  }
  std::vector<uint32_t> px = ReadSurface(bb);
  // GetBackBuffer adds a reference for the caller; kept, it could show up as something still
  // holding the device in CloseDevice.
  bb->Release();
  return px;
}

std::vector<uint32_t> ReadTexture(IDirect3DTexture9* t, UINT level) {
  D3DSURFACE_DESC d{};
  // The size comes from the level, not the texture: level 1 of a 64 x 64 texture gives 32 * 32 =
  // 1024 words.
  t->GetLevelDesc(level, &d);
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  D3DLOCKED_RECT lr{};
  if (FAILED(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY))) {
    ADD_FAILURE() << "LockRect of the texture failed";
    return out;
  }
  for (UINT y = 0; y < d.Height; ++y)
    memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch,
           d.Width * 4);
  t->UnlockRect(level);
  return out;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  // Compares all four bytes, from the lowest up to alpha. With tol 2, 0x80 against 0x82 passes and
  // 0x80 against 0x83 fails.
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                           << std::dec << tol << " of 0x" << std::hex << expected;
  }
  return ::testing::AssertionSuccess();
}

void OffscreenDeviceTest::OpenDevice() {
  OffscreenDevice d;
  bool opened = d.Open(options_);
  // Taken over before the assertion, which returns on failure: TearDown still runs then and
  // releases whatever was made.
  window_ = d.window;
  d3d_ = d.d3d;
  dev_ = d.device;
  ASSERT_TRUE(opened) << "no offscreen device";
}

ULONG OffscreenDeviceTest::CloseDevice() {
  const bool had = dev_ != nullptr;
  OffscreenDevice d{window_, d3d_, dev_};
  ULONG left = d.Close();
  // Without a device there is no count to check, as after a failed OpenDevice or an earlier
  // CloseDevice.
  if (had && releaseCheck_) {
    EXPECT_EQ(left, 0u) << "something still holds the device";
  }
  window_ = nullptr;
  d3d_ = nullptr;
  dev_ = nullptr;
  return left;
}

}  // namespace testsupport
