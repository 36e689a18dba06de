// A real device on the offscreen GL driver, for the device's tests: a window of the Win32
// layer, a lockable X8R8G8B8 back buffer with a D16 depth buffer, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "d3d9.h"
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

class DeviceTest : public ::testing::Test {
 public:
  void SetUp() override { Open(64, 64); }
  void TearDown() override { Close(); }
  void Open(UINT width, UINT height, D3DFORMAT backFormat = D3DFMT_X8R8G8B8);
  void Close();

  // The back buffer as 0xAARRGGBB words, rows top-down.
  std::vector<uint32_t> ReadBack();
  uint32_t Pixel(int x, int y);
  // Reads a lockable surface.
  std::vector<uint32_t> ReadSurface(IDirect3DSurface9* s);

  // A 2D quad of pre-transformed vertices covering pixels [x0, x1) x [y0, y1).
  void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f);
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& argb,
                                 D3DFORMAT fmt = D3DFMT_A8R8G8B8);

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  UINT width_ = 0, height_ = 0;
};

// Colour channels within tol of each other.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2);

}  // namespace d3d9test
