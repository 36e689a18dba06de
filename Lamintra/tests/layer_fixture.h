// Test support for the layer libraries: the offscreen device of the test-support library
// (no depth buffer) with a sprite, the game's texture loader, image files written by the
// test, the box log, and comparison with reference pictures that this code rendered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lamintra.h"
#include "LayerTypes.h"
#include "testsupport/offscreen_device.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace layertest {

// The loader the game hands to the libraries, on the fixture's device.
int LoadTexture(IDirect3DTexture9** slot, const char* path);

class LayerDeviceTest : public testsupport::OffscreenDeviceTest {
 protected:
  // The back buffer's size; a derived fixture may change it in its constructor.
  int width_ = 128, height_ = 128;

  void SetUp() override;
  void TearDown() override;

  // Clears to opaque black, runs draw between BeginScene and EndScene.
  template <typename F>
  void Frame(F draw) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    draw();
    dev_->EndScene();
  }
  std::vector<uint32_t> ReadBack();  // the back buffer, ARGB (alpha 0xFF), top row first
  static std::vector<uint32_t> ReadTexture(IDirect3DTexture9* t) { return testsupport::ReadTexture(t); }
  // A PNG file of w x h ARGB pixels in the test's folder; returns its path.
  std::string WriteImage(const std::string& name, int w, int h, const std::vector<uint32_t>& argb);
  // The message boxes shown since SetUp, as "caption|text" in code page 932 (as the
  // tests' literals are).
  static std::vector<std::string> Boxes();

  ID3DXSprite* sprite_ = nullptr;
  // Kept (copied out of the temporary folder) when the test fails: the pictures rendered.
  testsupport::TempFolder folder_{"layer"};
  const std::string dir_ = folder_.str();
};

// The device fixture with a layer manager on its sprite; every group goes at the end.
class LayerManagerTest : public LayerDeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  LayerManager* m = nullptr;
};

// Compares pixels with the reference picture <lib>/tests/data/<name>.png: each channel
// within `tol`, at most `allowed` pixels off. STARGLADE_UPDATE_REFERENCE=1 rewrites it.
// The picture rendered is left in dir for a look when the comparison fails.
::testing::AssertionResult MatchesReference(const std::string& lib, const std::string& name,
                                            int w, int h, const std::vector<uint32_t>& argb,
                                            const std::string& dir, int tol = 24,
                                            int allowed = 0);

inline uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) { return px[size_t(y) * w + x]; }
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol = 3) {
  return testsupport::Near(actual, expected, tol);
}

}  // namespace layertest
