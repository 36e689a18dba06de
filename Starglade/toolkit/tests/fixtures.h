// Shared pieces of the toolkit tests: the offscreen device of the test-support library, a
// temporary folder of the test's own, and small file writers (BMP images,
// text .x meshes, model-tree files).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include "testsupport/offscreen_device.h"
#include "testsupport/temp_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tktest {

// A temporary folder (the test-support library's), removed with everything in it when the
// object goes. Its files are written with the game's fopen, folders made on the way.
class TempDir : public testsupport::TempFolder {
 public:
  TempDir() : TempFolder("toolkit") {}
  std::string path() const { return str(); }
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
};

// A 24-bit BMP of width x height with the pixel colours (0xRRGGBB, rows top-down).
std::vector<uint8_t> Bmp(int width, int height, const std::vector<uint32_t>& rgb);

// A .x mesh in text form: positions, triangles, one material per face set; vertex normals
// point away from the origin unless one flat normal is given.
struct XMaterial {
  float r, g, b, a;
  std::string texture;  // empty: none
  float ar = 0, ag = 0, ab = 0;  // emissive colour in the file (lit ambient comes from diffuse)
};
std::string XMesh(const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& triangles,
                  const std::vector<int>& faceMaterials, const std::vector<XMaterial>& materials,
                  bool normals = true, const D3DXVECTOR3* flatNormal = nullptr);
// A closed cube of side 2 around the origin (8 shared vertices, 12 faces), one material.
std::string XCube(const XMaterial& material, float half = 1.0f);

// A model-tree file.
struct MdfNode {
  int parentId;
  int id;
  std::string name;
  D3DXMATRIX local;
};
std::vector<uint8_t> Mdf(const std::vector<MdfNode>& nodes, uint32_t count);
std::vector<uint8_t> Mdf(const std::vector<MdfNode>& nodes);

D3DXMATRIX Identity();
D3DXMATRIX Translation(float x, float y, float z);

class DeviceTest : public testsupport::OffscreenDeviceTest {
 protected:
  DeviceTest() { releaseCheck_ = false; }
  void SetUp() override;

  // The game's start-up state (alpha blending, texture times diffuse, depth test, no
  // culling, light 0 directional along (-5, -5, 1)) with lighting off.
  void PlainState();
  // A camera at (0, 0, -dist) looking along +Z with the toolkit's projection.
  void LookFromFront(float dist);
  // What the device was created with (and what a test resets it with).
  D3DPRESENT_PARAMETERS PresentParameters() const;

  // The back buffer's size; a derived fixture may change it in its constructor.
  UINT width_ = 160;
  UINT height_ = 120;
  TempDir dir_;
};

bool Near(uint32_t actual, uint32_t expected, int tol = 3);
int Channel(uint32_t argb, int shift);

// A UTF-8 literal (game code compiles plain literals to code page 932).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The message boxes shown since the last ClearBoxes, as "caption|text" in UTF-8.
std::vector<std::string> Boxes();
void ClearBoxes();

}  // namespace tktest

namespace tktest {
// A managed A8R8G8B8 texture whose texel (x, y) is fill(x, y).
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, UINT w, UINT h, uint32_t (*fill)(UINT x, UINT y));
}  // namespace tktest
