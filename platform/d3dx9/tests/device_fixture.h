// The D3DX tests' fixture: the offscreen device of the test-support library (a 64 x 64
// lockable X8R8G8B8 back buffer) and a temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3dx9.h"
#include "testsupport/offscreen_device.h"
#include "testsupport/temp_folder.h"
#include "windows.h"

namespace d3dxtest {

class DeviceTest : public testsupport::OffscreenDeviceTest {
 protected:
  DeviceTest() { options_.width = options_.height = kSize; }
  static std::vector<uint32_t> ReadTexture(IDirect3DTexture9* t, UINT level = 0) {
    return testsupport::ReadTexture(t, level);
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return folder_.Write(name, bytes);
  }

  static constexpr UINT kSize = 64;
  testsupport::TempFolder folder_{"d3dx"};
  const std::string dir_ = folder_.str();
};

inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 2) {
  return testsupport::Near(actual, expected, tol);
}

}  // namespace d3dxtest
