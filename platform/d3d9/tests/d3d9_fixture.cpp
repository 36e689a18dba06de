#include "d3d9_fixture.h"

#include <cmath>
#include <cstdlib>

#include "gl_api.h"

namespace d3d9test {
namespace {

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "d3d9test";
  RegisterClassExA(&wc);
  done = true;
}

}  // namespace

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

D3DMATRIX PerspectiveLH(float fovY, float aspect, float zn, float zf) {
  D3DMATRIX m{};
  float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m._11 = xs;
  m._22 = ys;
  m._33 = zf / (zf - zn);
  m._34 = 1;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

void DeviceTest::Open(UINT width, UINT height, D3DFORMAT backFormat) {
  RegisterOnce();
  width_ = width;
  height_ = height;
  window_ = CreateWindowExA(0, "d3d9test", "d3d9test", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  pp_ = D3DPRESENT_PARAMETERS{};
  pp_.BackBufferWidth = width;
  pp_.BackBufferHeight = height;
  pp_.BackBufferFormat = backFormat;
  pp_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp_.Windowed = TRUE;
  pp_.EnableAutoDepthStencil = TRUE;
  pp_.AutoDepthStencilFormat = D3DFMT_D16;
  pp_.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                               &pp_, &dev_),
            D3D_OK);
  // A new depth buffer holds whatever it holds, as on Windows: start every test from a known one.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void DeviceTest::Close() {
  // Any GL error left behind is a fault of the device's GL layer.
  if (dev_) EXPECT_EQ(d3d9::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  if (dev_) {
    ULONG left = dev_->Release();
    EXPECT_EQ(left, 0u) << "the device outlived its test";
    // After a failed test, do not let a leak break the tests that follow.
    while (left > 0) left = dev_->Release();
  }
  dev_ = nullptr;
  if (d3d_) d3d_->Release();
  d3d_ = nullptr;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

std::vector<uint32_t> DeviceTest::ReadSurface(IDirect3DSurface9* s) {
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  D3DLOCKED_RECT lr{};
  if (s->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) {
    ADD_FAILURE() << "LockRect of the surface failed";
    return out;
  }
  for (UINT y = 0; y < d.Height; ++y)
    memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, d.Width * 4);
  s->UnlockRect();
  return out;
}

std::vector<uint32_t> DeviceTest::ReadBack() {
  IDirect3DSurface9* bb = nullptr;
  EXPECT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  std::vector<uint32_t> px = ReadSurface(bb);
  bb->Release();
  return px;
}

uint32_t DeviceTest::Pixel(int x, int y) { return ReadBack()[size_t(y) * width_ + x]; }

void DeviceTest::DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR c, float z) {
  // Pixel centres are at whole coordinates: a quad from x0 - 0.5 to x1 - 0.5 covers
  // exactly the pixels x0 .. x1 - 1.
  TLVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, c, 0, 0},
                   {x1 - 0.5f, y0 - 0.5f, z, 1, c, 1, 0},
                   {x1 - 0.5f, y1 - 0.5f, z, 1, c, 1, 1},
                   {x0 - 0.5f, y1 - 0.5f, z, 1, c, 0, 1}};
  dev_->SetFVF(kTLFvf);
  EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLVertex)), D3D_OK);
}

IDirect3DTexture9* DeviceTest::MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& argb, D3DFORMAT fmt) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, fmt, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  if (!t) return nullptr;
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < h; ++y)
    memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, &argb[size_t(y) * w], w * 4);
  t->UnlockRect(0);
  return t;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within " << std::dec << tol
                                           << " of 0x" << std::hex << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace d3d9test
