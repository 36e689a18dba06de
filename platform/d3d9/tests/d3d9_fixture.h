// The device's tests: the offscreen device of the test-support library (a lockable X8R8G8B8
// back buffer with a D16 depth buffer unless a test opens another), vertices, matrices and
// drawing helpers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "d3d9.h"
#include "testsupport/offscreen_device.h"
#include "windows.h"

namespace d3d9test {

struct TLVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColorVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, the game's 24-byte vertex
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

D3DMATRIX Identity();
// A left-handed perspective projection (field of view fovY radians, aspect w / h).
D3DMATRIX PerspectiveLH(float fovY, float aspect, float zn, float zf);

class DeviceTest : public testsupport::OffscreenDeviceTest {
 public:
  void SetUp() override { Open(64, 64); }
  void TearDown() override { Close(); }
  void Open(UINT width, UINT height, D3DFORMAT backFormat = D3DFMT_X8R8G8B8);
  void Close();

  // A 2D quad of pre-transformed vertices covering pixels [x0, x1) x [y0, y1).
  void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f);
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& argb,
                                 D3DFORMAT fmt = D3DFMT_A8R8G8B8);

  D3DPRESENT_PARAMETERS pp_{};
  UINT width_ = 0, height_ = 0;
};

using testsupport::ReadSurface;

// Colour channels within tol of each other.
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2) {
  return testsupport::Near(actual, expected, tol);
}

}  // namespace d3d9test
