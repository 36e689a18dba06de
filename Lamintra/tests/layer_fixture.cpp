/*
 * Gives the tests an offscreen Direct3D device with a sprite, and on top of it a layer manager
 * whose loader reads real image files. The loader reaches the device through a file-level pointer
 * that the device fixture sets after opening it and clears before closing it. Set-up goes from
 * device to sprite to manager, and tear-down runs the other way, so that textures are released
 * while their device is open. The remaining helpers write images, list the message boxes shown and
 * compare pixels with stored pictures.
 */
#include "layer_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "Lamintra.h"
#include "plat.h"

namespace layertest {
namespace {

// The loader's signature has no room for a device, so it is passed here.
IDirect3DDevice9* g_device = nullptr;

}  // namespace

int LoadTexture(IDirect3DTexture9** slot, const char* path) {
  *slot = nullptr;
  // One mip level and no filtering keep the file's pixels as they are, except for the colour key:
  // opaque magenta, 0xFFFF00FF, turns into transparent black.
  if (FAILED(D3DXCreateTextureFromFileExA(g_device, path, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                          D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                          D3DX_DEFAULT, 0xFFFF00FF, nullptr, nullptr, slot))) {
    *slot = nullptr;
    return 0;
  }
  return 1;
}

void LayerDeviceTest::SetUp() {
  folder_.KeepOnFailure();
  options_.width = UINT(width_);
  options_.height = UINT(height_);
  options_.depthFormat = D3DFMT_UNKNOWN;
  OpenDevice();
  // Without a device the sprite stays NULL, which TearDown allows for.
  if (!dev_) return;
  ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
  g_device = dev_;
  plat::ClearBoxLog();
}

void LayerDeviceTest::TearDown() {
  g_device = nullptr;
  if (sprite_) sprite_->Release();
  CloseDevice();
}

std::vector<uint32_t> LayerDeviceTest::ReadBack() {
  std::vector<uint32_t> out = OffscreenDeviceTest::ReadBack();
  // Alpha is forced to opaque, so 0x00102030 reads as 0xFF102030 and comparisons depend on colour
  // alone.
  for (uint32_t& p : out) p |= 0xFF000000u;
  return out;
}

std::string LayerDeviceTest::WriteImage(const std::string& name, int w, int h,
                                        const std::vector<uint32_t>& argb) {
  std::string path = dir_ + "/" + name;
  EXPECT_TRUE(testsupport::WriteArgbPng(path, w, h, argb)) << path;
  return path;
}

void LayerManagerTest::SetUp() {
  LayerDeviceTest::SetUp();
  m = CreateLayerManager(LoadTexture, sprite_);
  ASSERT_NE(m, nullptr);
}

void LayerManagerTest::TearDown() {
  if (m) {
    // Must precede DeleteLayerManager, which does not free the groups.
    m->DeleteAllGroups(m);
    DeleteLayerManager(m);
  }
  LayerDeviceTest::TearDown();
}

std::vector<std::string> LayerDeviceTest::Boxes() {
  std::vector<std::string> out;
  // A record stands for count equal boxes; a count of 3 yields three entries.
  for (const plat::BoxRecord& b : plat::BoxLog())
    for (unsigned i = 0; i < b.count; ++i) out.push_back(plat::Utf8ToCp932(b.caption + "|" + b.text));
  return out;
}

::testing::AssertionResult MatchesReference(const std::string& lib, const std::string& name,
                                            int w, int h, const std::vector<uint32_t>& argb,
                                            const std::string& dir, int tol, int allowed) {
  const std::string ref = std::string(STARGLADE_SOURCE_DIR) + "/" + lib + "/tests/data/" + name + ".png";
  const std::string out = dir + "/" + name + ".png";
  // Written before any comparison, so the picture exists whichever check fails.
  testsupport::WriteArgbPng(out, w, h, argb);
  // Any value of the variable counts, even 0. The new reference is then read back and compared
  // like any other.
  if (getenv("STARGLADE_UPDATE_REFERENCE") && !testsupport::WriteArgbPng(ref, w, h, argb))
    return ::testing::AssertionFailure() << "cannot write " << ref;
  std::vector<uint32_t> expected;
  if (!testsupport::ReadArgbPng(ref, w, h, &expected))
    return ::testing::AssertionFailure() << "no reference " << ref << " of " << w << "x" << h
                                         << "; rendered: " << out;
  int off = 0;
  for (size_t i = 0; i < argb.size(); ++i)
    off += !Near(argb[i], expected[i], tol);
  // The limit is inclusive: with allowed at 5, five differing pixels pass and six fail.
  if (off > allowed)
    return ::testing::AssertionFailure() << off << " pixels differ from " << ref
                                         << "; rendered: " << out;
  return ::testing::AssertionSuccess();
}

}  // namespace layertest
