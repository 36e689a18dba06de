/*
 * Builds test inputs in memory and prepares the device that tests draw on. Bmp and Mdf assemble
 * binary files from Put16 and Put32, while XMesh composes text and XCube feeds it a fixed cube;
 * all of them return the content, and a file appears on disk once that is passed to
 * TempDir::Write. For drawing, SetUp opens the device at the fixture's size, after which
 * PlainState and LookFromFront set the render states and camera. Boxes and ClearBoxes read and
 * empty a log kept by the platform layer.
 */
#include "fixtures.h"

#include <plat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tktest {

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  return Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string p = str() + "/" + name;
  // A name may contain subfolders, such as "a/b.x"; they are created first because opening a file
  // for writing does not create its folder.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  testsupport::WriteWithFopen(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return p;
}

namespace {

// Low byte first, and bits above the sixteenth are dropped. Put32 builds on this, so 0x12345678 is
// stored as 78 56 34 12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> Bmp(int w, int h, const std::vector<uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8, a
  // width of 4 needs 12 and stays at 12.
  int row = (w * 3 + 3) & ~3;
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  // The fields up to the first pixel add up to 54 bytes, which is why 54 is both part of the file
  // size and the pixel offset below.
  Put32(v, 54 + row * h);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, w);
  Put32(v, h);
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, row * h);
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  // A positive height means the bottom row is stored first, so the top-down input is walked
  // backwards. It must hold at least w * h colours.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = rgb[size_t(y) * w + x];
      v.push_back(c & 0xFF);
      v.push_back((c >> 8) & 0xFF);
      v.push_back((c >> 16) & 0xFF);
    }
    for (int p = w * 3; p < row; ++p) v.push_back(0);
  }
  return v;
}

std::string XMesh(const std::vector<D3DXVECTOR3>& pos, const std::vector<int>& tris,
                  const std::vector<int>& faceMaterials, const std::vector<XMaterial>& mats,
                  bool normals, const D3DXVECTOR3* flatNormal) {
  char buf[256];
  std::string s = "xof 0303txt 0032\nMesh m {\n";
  s += std::to_string(pos.size()) + ";\n";
  for (size_t i = 0; i < pos.size(); ++i) {
    // Each entry ends in ";," and the last in ";;", the separators of the text format; a vertex
    // (1, 2, 3) becomes "1;2;3;,".
    snprintf(buf, sizeof buf, "%g;%g;%g;%s\n", pos[i].x, pos[i].y, pos[i].z,
             i + 1 < pos.size() ? "," : ";");
    s += buf;
  }
  size_t faces = tris.size() / 3;
  s += std::to_string(faces) + ";\n";
  for (size_t f = 0; f < faces; ++f) {
    snprintf(buf, sizeof buf, "3;%d,%d,%d;%s\n", tris[f * 3], tris[f * 3 + 1], tris[f * 3 + 2],
             f + 1 < faces ? "," : ";");
    s += buf;
  }
  if (normals) {
    // One normal per vertex: its direction from the origin (good enough for lit spheres and
    // cubes around the origin).
    s += "MeshNormals {\n" + std::to_string(pos.size()) + ";\n";
    for (size_t i = 0; i < pos.size(); ++i) {
      D3DXVECTOR3 n = flatNormal ? *flatNormal : pos[i];
      D3DXVec3Normalize(&n, &n);
      snprintf(buf, sizeof buf, "%g;%g;%g;%s\n", n.x, n.y, n.z, i + 1 < pos.size() ? "," : ";");
      s += buf;
    }
    s += std::to_string(faces) + ";\n";
    // Normal i belongs to vertex i, so the normals' face list repeats the position indices.
    for (size_t f = 0; f < faces; ++f) {
      snprintf(buf, sizeof buf, "3;%d,%d,%d;%s\n", tris[f * 3], tris[f * 3 + 1], tris[f * 3 + 2],
               f + 1 < faces ? "," : ";");
      s += buf;
    }
    s += "}\n";
  }
  if (!pos.empty()) {
    // Texture coordinates from x and y, so a texture shows on faces turned to -Z.
    s += "MeshTextureCoords {\n" + std::to_string(pos.size()) + ";\n";
    for (size_t i = 0; i < pos.size(); ++i) {
      // Maps -1..1 to 0..1 with v running downwards: (-1, 1) gives (0, 0) and (1, -1) gives (1,
      // 1). Positions beyond that range give coordinates outside 0..1.
      snprintf(buf, sizeof buf, "%g;%g;%s\n", (pos[i].x + 1) / 2, (1 - pos[i].y) / 2,
               i + 1 < pos.size() ? "," : ";");
      s += buf;
    }
    s += "}\n";
  }
  s += "MeshMaterialList {\n" + std::to_string(mats.size()) + ";\n" + std::to_string(faces) + ";\n";
  // An empty faceMaterials puts all faces on material 0; otherwise it needs one index per face.
  for (size_t f = 0; f < faces; ++f)
    s += std::to_string(faceMaterials.empty() ? 0 : faceMaterials[f]) + (f + 1 < faces ? "," : ";\n");
  for (const XMaterial& m : mats) {
    snprintf(buf, sizeof buf, "Material {\n%g;%g;%g;%g;;\n0;\n0;0;0;;\n%g;%g;%g;;\n", m.r, m.g, m.b,
             m.a, m.ar, m.ag, m.ab);
    s += buf;
    // Appended to the string directly, so the length of the name is not bound by buf.
    if (!m.texture.empty()) s += "TextureFilename { \"" + m.texture + "\"; }\n";
    s += "}\n";
  }
  s += "}\n}\n";
  return s;
}

std::string XCube(const XMaterial& material, float h) {
  std::vector<D3DXVECTOR3> p = {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h},
                                {-h, -h, h},  {-h, h, h},  {h, h, h},  {h, -h, h}};
  // Clockwise seen from outside (the front faces of a left-handed scene).
  std::vector<int> t = {0, 1, 2, 0, 2, 3,   // -Z
                        7, 6, 5, 7, 5, 4,   // +Z
                        4, 5, 1, 4, 1, 0,   // -X
                        3, 2, 6, 3, 6, 7,   // +X
                        1, 5, 6, 1, 6, 2,   // +Y
                        4, 0, 3, 4, 3, 7};  // -Y
  // Corners are shared and normals are on by default, so each normal points diagonally outwards,
  // not square to a face.
  return XMesh(p, t, {}, {material});
}

// The count is written as given, so a test can make the header disagree with the nodes that
// follow.
std::vector<uint8_t> Mdf(const std::vector<MdfNode>& nodes, uint32_t count) {
  std::vector<uint8_t> v;
  Put32(v, count);
  for (const MdfNode& n : nodes) {
    // Ids and the name length take one byte each: a parentId of -1 is stored as 255, and a name
    // must stay below 256 bytes. The name has no terminator.
    v.push_back(uint8_t(n.parentId));
    v.push_back(uint8_t(n.id));
    v.push_back(uint8_t(n.name.size()));
    v.insert(v.end(), n.name.begin(), n.name.end());
    const uint8_t* m = reinterpret_cast<const uint8_t*>(&n.local);
    v.insert(v.end(), m, m + 64);
  }
  return v;
}

std::vector<uint8_t> Mdf(const std::vector<MdfNode>& nodes) { return Mdf(nodes, uint32_t(nodes.size())); }

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

D3DPRESENT_PARAMETERS DeviceTest::PresentParameters() const {
  testsupport::DeviceOptions o;
  o.width = width_;
  o.height = height_;
  return testsupport::PresentParameters(o);
}

void DeviceTest::SetUp() {
  // The size is copied before the device opens, so a derived fixture must set width_ and height_
  // before calling this.
  options_.width = width_;
  options_.height = height_;
  OpenDevice();
  // Comes after opening the device, so each test starts with an empty box log.
  ClearBoxes();
}

void DeviceTest::PlainState() {
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
  D3DXVECTOR3 dir(-5, -5, 1);
  D3DXVec3Normalize(&dir, &dir);
  light.Direction = dir;
  dev_->SetLight(0, &light);
  dev_->LightEnable(0, TRUE);
  // Light 0 is already set and enabled, so a test gets lit drawing by switching this one state on.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Keeps a scaled world matrix from changing the brightness of lit surfaces through longer or
  // shorter normals.
  dev_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

void DeviceTest::LookFromFront(float dist) {
  D3DXMATRIX view, proj;
  D3DXMatrixTranslation(&view, 0, 0, dist);  // inverse of a camera at (0, 0, -dist)
  // The angle is 60 degrees in radians. At dist 4 the view reaches 4 * tan(30°), about 2.31 units,
  // above and below the origin.
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, float(width_) / float(height_), 0.5f, 35000.0f);
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
}

// For an ARGB colour, shifts 24, 16, 8 and 0 pick alpha, red, green and blue: 0xFF336699 with
// shift 8 gives 0x66, or 102.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

bool Near(uint32_t a, uint32_t e, int tol) { return bool(testsupport::Near(a, e, tol)); }

std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  // A record carries a repeat count; one with count 3 yields three equal entries, so the result's
  // size is the number of boxes shown.
  for (const plat::BoxRecord& b : plat::BoxLog())
    for (unsigned i = 0; i < b.count; ++i) out.push_back(b.caption + "|" + b.text);
  return out;
}

void ClearBoxes() { plat::ClearBoxLog(); }

}  // namespace tktest

namespace tktest {
// The caller owns the returned reference and must release it; null means creation failed. There is
// a single mip level, so fill covers the whole texture.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, UINT w, UINT h, uint32_t (*fill)(UINT, UINT)) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(t->LockRect(0, &lr, nullptr, 0))) {
    // Rows are stepped by Pitch in bytes, since a locked row may be longer than w * 4.
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = fill(x, y);
    t->UnlockRect(0);
  }
  return t;
}
}  // namespace tktest
