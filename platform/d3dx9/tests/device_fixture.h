// A real device on the offscreen GL driver for the D3DX tests: a 64 x 64 lockable
// X8R8G8B8 back buffer, pixel read-back, and a temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3dx9.h"
#include "windows.h"

namespace d3dxtest {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<uint32_t> ReadBack();
  uint32_t Pixel(int x, int y) { return ReadBack()[size_t(y) * kSize + x]; }
  // Every texel of a level as ARGB words (LockRect, read only).
  std::vector<uint32_t> ReadTexture(IDirect3DTexture9* t, UINT level = 0);
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

  static constexpr UINT kSize = 64;
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  std::string dir_;
};

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2);

}  // namespace d3dxtest
