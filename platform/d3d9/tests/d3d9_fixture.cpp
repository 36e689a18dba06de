#include "d3d9_fixture.h"

#include <cmath>
#include <cstdlib>

#include "gl_api.h"

namespace d3d9test {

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
  width_ = width;
  height_ = height;
  options_.width = width;
  options_.height = height;
  options_.backFormat = backFormat;
  pp_ = PresentParameters();
  OpenDevice();
  // A new depth buffer holds whatever it holds, as on Windows: start every test from a known one.
  if (dev_) dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void DeviceTest::Close() {
  // Any GL error left behind is a fault of the device's GL layer.
  if (dev_) {
    EXPECT_EQ(d3d9::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  IDirect3DDevice9* dev = dev_;
  ULONG left = CloseDevice();
  // After a failed test, do not let a leak break the tests that follow.
  while (left > 0) left = dev->Release();
}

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

}  // namespace d3d9test
