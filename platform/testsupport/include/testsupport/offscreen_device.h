// A real Direct3D device on the offscreen GL driver: a window of the Win32 layer and a device
// with a lockable back buffer, with pixel read-back; as a GoogleTest fixture base, or opened by
// hand for a suite that keeps one device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "d3d9.h"
#include "windows.h"

namespace testsupport {

// The window class of the test windows, registered by the first Open.
constexpr char kWindowClass[] = "starglade-test";

struct DeviceOptions {
  UINT width = 64, height = 64;
  D3DFORMAT backFormat = D3DFMT_X8R8G8B8;
  D3DFORMAT depthFormat = D3DFMT_D16;  // D3DFMT_UNKNOWN: no depth buffer
};

// What a device of these options is created with: windowed, discard, lockable back buffer.
D3DPRESENT_PARAMETERS PresentParameters(const DeviceOptions& options);

struct OffscreenDevice {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;

  // Makes the window and the device; false (with a line on stderr) when either fails.
  bool Open(const DeviceOptions& options);
  // Releases the device, the interface and the window. The device's own count after its
  // release: 0 unless something still holds it.
  ULONG Close();
};

// A lockable surface as 0xAARRGGBB words, rows top-down.
std::vector<uint32_t> ReadSurface(IDirect3DSurface9* surface);
std::vector<uint32_t> ReadBackBuffer(IDirect3DDevice9* device);
// Every texel of a level (LockRect, read only).
std::vector<uint32_t> ReadTexture(IDirect3DTexture9* texture, UINT level = 0);

// Colour channels within tol of each other.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol);

// The fixture: the device is made before each test and released after it. A derived fixture
// sets options_ in its constructor; with releaseCheck_ the test fails when something still
// holds the device at its end.
class OffscreenDeviceTest : public ::testing::Test {
 public:
  void SetUp() override { OpenDevice(); }
  void TearDown() override { CloseDevice(); }
  void OpenDevice();
  // Releases whatever window_, d3d_ and dev_ hold (a test may replace them); the device's
  // count left after its release (see OffscreenDevice::Close).
  ULONG CloseDevice();

  std::vector<uint32_t> ReadBack() { return ReadBackBuffer(dev_); }
  uint32_t Pixel(int x, int y) { return ReadBack()[size_t(y) * options_.width + x]; }
  D3DPRESENT_PARAMETERS PresentParameters() const { return testsupport::PresentParameters(options_); }

  DeviceOptions options_;
  bool releaseCheck_ = true;
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

}  // namespace testsupport
