// Pixel tests on the offscreen device: what callers rely on and a GL port gets wrong most
// easily (clears, the half-pixel rule, blending, fog, lighting, points, culling, targets).
#include <cmath>
#include <cstring>

#include "d3d9_fixture.h"
#include "plat.h"
#include "states.h"

namespace d3d9test {
namespace {

using DrawTest = DeviceTest;

TEST_F(DrawTest, ClearFillsOnlyTheViewportAndTheRectangles) {
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
  D3DVIEWPORT9 vp{8, 4, 16, 8, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  // A rectangle is clipped to the viewport too.
  D3DRECT r{20, 0, 40, 10};
  ASSERT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return px[y * width_ + x] & 0xFFFFFF; };
  EXPECT_EQ(at(7, 4), 0x102030u);
  EXPECT_EQ(at(8, 4), 0xFF0000u);
  EXPECT_EQ(at(19, 11), 0xFF0000u);
  EXPECT_EQ(at(20, 4), 0x00FF00u);
  EXPECT_EQ(at(23, 9), 0x00FF00u);
  EXPECT_EQ(at(23, 10), 0xFF0000u);
  EXPECT_EQ(at(24, 4), 0x102030u);
  EXPECT_EQ(at(8, 12), 0x102030u);
  EXPECT_EQ(at(20, 3), 0x102030u);
  // Clears work inside a scene as well as outside.
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  EXPECT_EQ(Pixel(10, 5) & 0xFFFFFF, 0x0000FFu);
}

// An orthographic projection that maps world x, y to pixel coordinates (y down).
D3DMATRIX PixelProjection(float w, float h) {
  D3DMATRIX m{};
  m._11 = 2 / w;
  m._22 = -2 / h;
  m._33 = 1;
  m._41 = -1;
  m._42 = 1;
  m._44 = 1;
  return m;
}

std::vector<uint32_t> Checker8() {
  std::vector<uint32_t> t(64);
  for (int i = 0; i < 64; ++i) t[i] = 0xFF000000 | (i * 4) << 16 | (255 - i * 4) << 8 | ((i * 37) & 0xFF);
  return t;
}

void SelectTexture(IDirect3DDevice9* dev) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

TEST_F(DrawTest, PreTransformedQuadCoversExactlyItsPixels) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  DrawRect(4, 6, 12, 9, 0xFFFFFFFF);
  dev_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 4 && x < 12 && y >= 6 && y < 9;
      EXPECT_EQ(px[y * width_ + x] & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

// A texture drawn 1:1 reads back texel for texel even with linear filtering, both with
// pre-transformed vertices and through the transform pipeline.
TEST_F(DrawTest, TexturedQuadIsTexelExact) {
  std::vector<uint32_t> texels = Checker8();
  IDirect3DTexture9* tex = MakeTexture(8, 8, texels);
  ASSERT_NE(tex, nullptr);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev_->SetTexture(0, tex);
  SelectTexture(dev_);
  for (bool transformed : {false, true}) {
    SCOPED_TRACE(transformed ? "through the transforms" : "pre-transformed");
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    float x0 = 10, y0 = 20;
    if (transformed) {
      D3DMATRIX proj = PixelProjection(float(width_), float(height_));
      dev_->SetTransform(D3DTS_PROJECTION, &proj);
      ColorVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 0xFFFFFFFF, 0, 0},
                          {x0 + 7.5f, y0 - 0.5f, 0.5f, 0xFFFFFFFF, 1, 0},
                          {x0 + 7.5f, y0 + 7.5f, 0.5f, 0xFFFFFFFF, 1, 1},
                          {x0 - 0.5f, y0 + 7.5f, 0.5f, 0xFFFFFFFF, 0, 1}};
      dev_->SetFVF(kColorFvf);
      ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), D3D_OK);
    } else {
      DrawRect(x0, y0, x0 + 8, y0 + 8, 0xFFFFFFFF);
    }
    dev_->EndScene();
    std::vector<uint32_t> px = ReadBack();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_TRUE(Near(px[(y + 20) * width_ + x + 10], texels[y * 8 + x], 1)) << x << "," << y;
    EXPECT_EQ(px[19 * width_ + 10] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[20 * width_ + 18] & 0xFFFFFF, 0u);
  }
  dev_->SetTexture(0, nullptr);
  tex->Release();
}

struct BlendCase {
  const char* name;
  D3DFORMAT backFormat;
  DWORD src, dest;
  D3DCOLOR vertex;
  uint32_t expected;
};

TEST_F(DrawTest, BlendFactorsAndDestinationAlpha) {
  const BlendCase cases[] = {
      // Without an alpha channel destination alpha reads 1: the item is added.
      {"dest alpha, X8R8G8B8", D3DFMT_X8R8G8B8, D3DBLEND_SRCALPHA, D3DBLEND_DESTALPHA, 0x80FF0000, 0xC04040},
      // With one, the alpha cleared to 0 is read: nothing of the destination stays.
      {"dest alpha, A8R8G8B8", D3DFMT_A8R8G8B8, D3DBLEND_SRCALPHA, D3DBLEND_DESTALPHA, 0x80FF0000, 0x800000},
      {"src alpha over", D3DFMT_X8R8G8B8, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0xA02020},
      {"additive one one", D3DFMT_X8R8G8B8, D3DBLEND_ONE, D3DBLEND_ONE, 0x00102030, 0x506070},
      {"both src alpha", D3DFMT_X8R8G8B8, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0x80FF0000, 0xA02020},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    Open(16, 16, c.backFormat);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00404040, 1, 0);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ASSERT_EQ(dev_->SetRenderState(D3DRS_SRCBLEND, c.src), D3D_OK);
    ASSERT_EQ(dev_->SetRenderState(D3DRS_DESTBLEND, c.dest), D3D_OK);
    dev_->BeginScene();
    DrawRect(0, 0, 16, 16, c.vertex);
    dev_->EndScene();
    EXPECT_TRUE(Near(Pixel(8, 8) & 0xFFFFFF, c.expected));
  }
}

TEST_F(DrawTest, AlphaTestDiscardsByReference) {
  struct Case {
    DWORD func, ref;
    D3DCOLOR vertex;
    bool drawn;
  } cases[] = {
      {D3DCMP_GREATER, 0x80, 0x80FFFFFF, false}, {D3DCMP_GREATER, 0x80, 0x81FFFFFF, true},
      {D3DCMP_GREATEREQUAL, 0x80, 0x80FFFFFF, true}, {D3DCMP_LESS, 0x10, 0x0FFFFFFF, true},
      {D3DCMP_EQUAL, 0x42, 0x43FFFFFF, false}, {D3DCMP_NEVER, 0, 0xFFFFFFFF, false},
  };
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "func " << c.func << " ref " << c.ref << " colour " << std::hex << c.vertex);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    dev_->SetRenderState(D3DRS_ALPHAREF, c.ref);
    dev_->BeginScene();
    DrawRect(0, 0, 8, 8, c.vertex);
    dev_->EndScene();
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u);
  }
}

TEST_F(DrawTest, TextureStagesAndTheNullTexture) {
  IDirect3DTexture9* grey = MakeTexture(1, 1, {0xFF808080});
  struct Case {
    const char* name;
    bool texture;
    DWORD op, arg1, arg2;
    uint32_t expected;
  } cases[] = {
      // A stage whose texture is null passes the diffuse colour through.
      {"null, modulate", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x336699},
      {"null, select texture", false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x336699},
      {"modulate", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x1A334D},
      {"modulate 2x", true, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x336699},
      {"select texture", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x808080},
      {"add", true, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xB3E6FF},
      {"subtract", true, D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x4D1A00},
      {"texture factor", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0x112233},
      {"complement", true, D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_TEXTURE, 0xCC9966},
      {"alpha replicate", true, D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE, 0xFFFFFF},
  };
  dev_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF112233);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev_->SetTexture(0, c.texture ? grey : nullptr);
    ASSERT_EQ(dev_->SetTextureStageState(0, D3DTSS_COLOROP, c.op), D3D_OK);
    ASSERT_EQ(dev_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1), D3D_OK);
    ASSERT_EQ(dev_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2), D3D_OK);
    dev_->BeginScene();
    DrawRect(0, 0, 8, 8, 0xFF336699);
    dev_->EndScene();
    EXPECT_TRUE(Near(Pixel(4, 4) & 0xFFFFFF, c.expected));
  }
  // A second stage modulates the first stage's result.
  dev_->SetTexture(0, grey);
  dev_->SetTexture(1, grey);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  dev_->BeginScene();
  DrawRect(0, 0, 8, 8, 0xFF336699);
  dev_->EndScene();
  EXPECT_TRUE(Near(Pixel(4, 4) & 0xFFFFFF, 0x1A334D));
  dev_->SetTexture(0, nullptr);
  dev_->SetTexture(1, nullptr);
  grey->Release();
}

TEST_F(DrawTest, CullingFollowsDirect3DWinding) {
  // On screen (y down) these run clockwise: Direct3D's front faces.
  TLVertex cw[3] = {{4, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {28, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                    {4, 28, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  TLVertex ccw[3] = {cw[0], cw[2], cw[1]};
  struct Case {
    DWORD cull;
    const TLVertex* tri;
    bool drawn;
  } cases[] = {
      {D3DCULL_CCW, cw, true}, {D3DCULL_CCW, ccw, false}, {D3DCULL_CW, cw, false},
      {D3DCULL_CW, ccw, true}, {D3DCULL_NONE, cw, true},  {D3DCULL_NONE, ccw, true},
  };
  dev_->SetFVF(kTLFvf);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.tri == cw ? " clockwise" : " counter-clockwise"));
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, c.cull);
    dev_->BeginScene();
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.tri, sizeof(TLVertex));
    dev_->EndScene();
    EXPECT_EQ(Pixel(8, 8) & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u);
  }
}

// A white quad at the given view-space centre, facing the camera, drawn through a 90-degree
// perspective; returns the pixel at its centre.
uint32_t DrawFoggedQuad(DeviceTest* t, IDirect3DDevice9* dev, float cx, float cz, int px, int py) {
  D3DMATRIX proj = PerspectiveLH(3.14159265f / 2, 1, 1, 1000);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  ColorVertex v[4] = {{cx - 1, 1, cz, 0xFFFFFFFF, 0, 0}, {cx + 1, 1, cz, 0xFFFFFFFF, 0, 0},
                      {cx + 1, -1, cz, 0xFFFFFFFF, 0, 0}, {cx - 1, -1, cz, 0xFFFFFFFF, 0, 0}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  dev->SetFVF(kColorFvf);
  dev->BeginScene();
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), D3D_OK);
  dev->EndScene();
  return t->Pixel(px, py);
}

struct FogCase {
  const char* name;
  DWORD table, vertex, range;
  float cx, cz;
  float expected;  // fog factor: 1 no fog, 0 all fog colour
};

TEST_F(DrawTest, FogModesRangeAndTable) {
  const float exp05 = std::exp(-0.5f);
  const FogCase cases[] = {
      {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, FALSE, 0, 50, 0.5f},
      {"vertex linear off axis", D3DFOG_NONE, D3DFOG_LINEAR, FALSE, 30, 40, 0.6f},
      // Range fog measures the distance from the eye, not the depth.
      {"vertex linear range", D3DFOG_NONE, D3DFOG_LINEAR, TRUE, 30, 40, 0.5f},
      {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, FALSE, 0, 50, 0.5f},
      // Table fog is per pixel on depth: range fog does not apply to it.
      {"table linear with range", D3DFOG_LINEAR, D3DFOG_LINEAR, TRUE, 30, 40, 0.6f},
      {"vertex exp", D3DFOG_NONE, D3DFOG_EXP, FALSE, 0, 50, exp05},
      {"table exp2", D3DFOG_EXP2, D3DFOG_NONE, FALSE, 0, 50, std::exp(-0.25f)},
  };
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  dev_->SetRenderState(D3DRS_FOGSTART, d3d9::FloatBits(0.0f));
  dev_->SetRenderState(D3DRS_FOGEND, d3d9::FloatBits(100.0f));
  dev_->SetRenderState(D3DRS_FOGDENSITY, d3d9::FloatBits(0.01f));
  for (const FogCase& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
    dev_->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
    dev_->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
    int px = 32 + int(std::lround(32 * c.cx / c.cz));
    uint32_t got = DrawFoggedQuad(this, dev_, c.cx, c.cz, px, 32);
    int f = int(std::lround(255 * c.expected));
    EXPECT_TRUE(Near(got & 0xFFFFFF, uint32_t(f << 16 | f << 8 | 255), 4));
  }
  // Fog off: the quad's own colour.
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  EXPECT_EQ(DrawFoggedQuad(this, dev_, 0, 50, 32, 32) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawTest, DirectionalLightOnAnIndexedMesh) {
  struct NVertex {
    float x, y, z, nx, ny, nz;
  };
  // A quad 1 unit in front of the camera, normals toward it, in vertex and index buffers.
  const NVertex quad[4] = {{-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}, {-1, -1, 0, 0, 0, -1}};
  const uint16_t tris[6] = {0, 1, 2, 0, 2, 3};
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->CreateIndexBuffer(sizeof tris, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  memcpy(p, quad, sizeof quad);
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  memcpy(p, tris, sizeof tris);
  ib->Unlock();

  D3DMATRIX proj = PerspectiveLH(3.14159265f / 2, 1, 0.1f, 100);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  D3DMATERIAL9 mat{};
  mat.Diffuse = {1.0f, 0.8f, 0.4f, 1.0f};
  mat.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  mat.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
  dev_->SetMaterial(&mat);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0.8660254f, 0.5f};  // 60 degrees off the normal: N.L = 0.5
  ASSERT_EQ(dev_->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(dev_->LightEnable(0, TRUE), D3D_OK);
  dev_->SetRenderState(D3DRS_AMBIENT, 0x00404040);
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  dev_->SetStreamSource(0, vb, 0, sizeof(NVertex));
  dev_->SetIndices(ib);
  struct Case {
    float scale;
    BOOL normalize;
    float ndl;
  } cases[] = {{1, FALSE, 0.5f}, {3, TRUE, 0.5f}, {3, FALSE, 0.5f / 3}};
  // Indices that reach past the vertex buffer are refused.
  dev_->BeginScene();
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 2, 2), D3DERR_INVALIDCALL);
  dev_->EndScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " normalize " << c.normalize);
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = c.scale;
    world._43 = 2 * c.scale;  // the quad stays as large on screen
    world._44 = 1;
    dev_->SetTransform(D3DTS_WORLD, &world);
    dev_->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    dev_->BeginScene();
    ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    dev_->EndScene();
    float amb = 0x40 / 255.0f * 0.5f;
    auto channel = [](float v) { return uint32_t(std::lround(std::min(v, 1.0f) * 255)); };
    uint32_t expected = channel(1.0f * c.ndl + amb) << 16 | channel(0.8f * c.ndl + amb) << 8 |
                        channel(0.4f * c.ndl + amb + 0.1f);
    EXPECT_TRUE(Near(Pixel(32, 32) & 0xFFFFFF, expected));
  }
  // Lighting off: the vertex has no colour, so it is white.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->BeginScene();
  dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
  dev_->EndScene();
  EXPECT_EQ(Pixel(32, 32) & 0xFFFFFF, 0xFFFFFFu);
  dev_->SetStreamSource(0, nullptr, 0, 0);
  dev_->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

// The width in pixels of what is drawn along row y.
int RowCoverage(const std::vector<uint32_t>& px, UINT width, int y) {
  int n = 0;
  for (UINT x = 0; x < width; ++x) n += (px[y * width + x] & 0xFFFFFF) != 0;
  return n;
}

TEST_F(DrawTest, PointSpriteSizeFollowsTheScaleFormula) {
  Close();
  Open(128, 128);
  // Top half red, bottom half green: the sprite shows the whole texture upright.
  IDirect3DTexture9* tex = MakeTexture(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00});
  D3DMATRIX proj = PerspectiveLH(3.14159265f / 2, 1, 0.1f, 100);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_POINTSIZE_MIN, d3d9::FloatBits(0.0f));
  dev_->SetRenderState(D3DRS_POINTSCALE_A, d3d9::FloatBits(0.0f));
  dev_->SetRenderState(D3DRS_POINTSCALE_B, d3d9::FloatBits(0.0f));
  dev_->SetRenderState(D3DRS_POINTSCALE_C, d3d9::FloatBits(1.0f));
  dev_->SetTexture(0, tex);
  SelectTexture(dev_);
  dev_->SetFVF(kColorFvf);
  struct Case {
    float size, distance;
    int pixels;
  } cases[] = {
      {0.25f, 2, 16},  // 128 x 0.25 x sqrt(1 / 4)
      {0.5f, 8, 8},
      {4.0f, 2, 64},   // 256, clamped to the default maximum of 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " at " << c.distance);
    dev_->SetRenderState(D3DRS_POINTSIZE, d3d9::FloatBits(c.size));
    ColorVertex v = {0, 0, c.distance, 0xFFFFFFFF, 0, 0};
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    dev_->BeginScene();
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    dev_->EndScene();
    std::vector<uint32_t> px = ReadBack();
    EXPECT_EQ(RowCoverage(px, width_, 64 - c.pixels / 4), c.pixels);
    EXPECT_TRUE(Near(px[(64 - c.pixels / 4) * width_ + 64] & 0xFFFFFF, 0xFF0000, 8));
    EXPECT_TRUE(Near(px[(64 + c.pixels / 4) * width_ + 64] & 0xFFFFFF, 0x00FF00, 8));
  }
  dev_->SetTexture(0, nullptr);
  tex->Release();
}

// Strips and fans are turned into lists when batched: with culling on, every triangle of a
// strip must keep its winding; lines and points land on their pixels.
TEST_F(DrawTest, EveryPrimitiveTypeThroughTheBatch) {
  auto V = [](float x, float y) { return TLVertex{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0}; };
  // A quad from (4, 4) to (20, 20) as a strip (zig-zag order) and as a fan, both clockwise.
  const TLVertex strip[4] = {V(3.5f, 3.5f), V(19.5f, 3.5f), V(3.5f, 19.5f), V(19.5f, 19.5f)};
  const TLVertex fan[4] = {V(3.5f, 3.5f), V(19.5f, 3.5f), V(19.5f, 19.5f), V(3.5f, 19.5f)};
  const TLVertex list[6] = {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]};
  // Lines along row 30 and column 40, and points.
  const TLVertex lines[4] = {V(2, 30), V(12, 30), V(40, 2), V(40, 12)};
  const TLVertex lineStrip[3] = {V(2, 40), V(12, 40), V(12, 50)};
  const TLVertex points[2] = {V(50, 50), V(55, 52)};
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    UINT prims;
    const TLVertex* v;
    std::vector<std::pair<int, int>> lit;
  } cases[] = {
      {"strip", D3DPT_TRIANGLESTRIP, 2, strip, {{5, 5}, {18, 18}, {18, 5}, {5, 18}}},
      {"fan", D3DPT_TRIANGLEFAN, 2, fan, {{5, 5}, {18, 18}, {18, 5}, {5, 18}}},
      {"list", D3DPT_TRIANGLELIST, 2, list, {{5, 5}, {18, 18}, {18, 5}, {5, 18}}},
      {"line list", D3DPT_LINELIST, 2, lines, {{5, 30}, {40, 6}}},
      {"line strip", D3DPT_LINESTRIP, 2, lineStrip, {{5, 40}, {12, 45}}},
      {"points", D3DPT_POINTLIST, 2, points, {{50, 50}, {55, 52}}},
  };
  dev_->SetFVF(kTLFvf);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    dev_->BeginScene();
    ASSERT_EQ(dev_->DrawPrimitiveUP(c.type, c.prims, c.v, sizeof(TLVertex)), D3D_OK);
    dev_->EndScene();
    std::vector<uint32_t> px = ReadBack();
    for (auto [x, y] : c.lit) EXPECT_EQ(px[y * width_ + x] & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(px[60 * width_ + 60] & 0xFFFFFF, 0u);
  }
  // The same through an index list given by pointer.
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  ASSERT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, strip, sizeof(TLVertex)),
            D3D_OK);
  const uint16_t bad[3] = {0, 1, 9};
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, bad, D3DFMT_INDEX16, strip, sizeof(TLVertex)),
            D3DERR_INVALIDCALL);
  dev_->EndScene();
  EXPECT_EQ(Pixel(18, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 18) & 0xFFFFFF, 0xFFFFFFu);

  // Flat shading takes each triangle's first vertex: in a strip vertex i, in a fan vertex
  // i + 1 (the centre gives no triangle its colour).
  dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  TLVertex s2[4] = {strip[0], strip[1], strip[2], strip[3]};
  s2[0].color = 0xFFFF0000;
  s2[1].color = 0xFF00FF00;
  TLVertex f2[4] = {fan[0], fan[1], fan[2], fan[3]};
  f2[0].color = 0xFFFFFFFF;
  f2[1].color = 0xFFFF0000;
  f2[2].color = 0xFF00FF00;
  struct Flat {
    D3DPRIMITIVETYPE type;
    const TLVertex* v;
    int x0, y0, x1, y1;  // inside triangle 0 and triangle 1
  } flats[] = {{D3DPT_TRIANGLESTRIP, s2, 5, 5, 18, 18}, {D3DPT_TRIANGLEFAN, f2, 16, 6, 6, 16}};
  for (const Flat& f : flats) {
    SCOPED_TRACE(f.type == D3DPT_TRIANGLESTRIP ? "flat strip" : "flat fan");
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev_->BeginScene();
    ASSERT_EQ(dev_->DrawPrimitiveUP(f.type, 2, f.v, sizeof(TLVertex)), D3D_OK);
    dev_->EndScene();
    EXPECT_EQ(Pixel(f.x0, f.y0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(f.x1, f.y1) & 0xFFFFFF, 0x00FF00u);
  }
}

TEST_F(DrawTest, BeginSceneTwiceFailsAndBreaksNothing) {
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
  DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
  EXPECT_EQ(dev_->EndScene(), D3D_OK);
  EXPECT_EQ(dev_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  // Drawing needs a scene.
  TLVertex v[3] = {};
  EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3DERR_INVALIDCALL);
}

// Consecutive user-pointer draws are batched; every change between them must still show.
TEST_F(DrawTest, BatchedDrawsKeepTheirOwnStateAndTextures) {
  IDirect3DTexture9* a = MakeTexture(1, 1, {0xFFFF0000});
  IDirect3DTexture9* b = MakeTexture(1, 1, {0xFF0000FF});
  SelectTexture(dev_);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  dev_->SetTexture(0, a);
  DrawRect(0, 0, 8, 8, 0xFFFFFFFF);
  dev_->SetTexture(0, b);
  DrawRect(8, 0, 16, 8, 0xFFFFFFFF);
  DrawRect(16, 0, 24, 8, 0xFFFFFFFF);
  // Texture a is rewritten after its draw was queued: the queued draw keeps the old texel.
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(a->LockRect(0, &lr, nullptr, 0), D3D_OK);
  *static_cast<uint32_t*>(lr.pBits) = 0xFF00FF00;
  a->UnlockRect(0);
  dev_->SetTexture(0, a);
  DrawRect(24, 0, 32, 8, 0xFFFFFFFF);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawRect(0, 0, 32, 8, 0xFFFFFFFF);  // draws nothing visible
  dev_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ(px[4 * width_ + 4] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[4 * width_ + 12] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px[4 * width_ + 20] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px[4 * width_ + 28] & 0xFFFFFF, 0x00FF00u);
  dev_->SetTexture(0, nullptr);
  a->Release();
  b->Release();
}

TEST_F(DrawTest, RenderTargetTextureRendersUprightAndResetsTheViewport) {
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  IDirect3DSurface9 *surface = nullptr, *back = nullptr, *depth = nullptr;
  ASSERT_EQ(rt->GetSurfaceLevel(0, &surface), D3D_OK);
  ASSERT_EQ(dev_->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(dev_->GetDepthStencilSurface(&depth), D3D_OK);
  D3DVIEWPORT9 small{2, 2, 10, 10, 0, 1};
  dev_->SetViewport(&small);
  ASSERT_EQ(dev_->SetRenderTarget(0, surface), D3D_OK);
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 16u);
  EXPECT_EQ(vp.X, 0u);
  ASSERT_EQ(dev_->SetDepthStencilSurface(nullptr), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);  // no depth buffer now
  dev_->BeginScene();
  DrawRect(0, 0, 8, 4, 0xFFFF0000);  // top-left corner of the target
  dev_->EndScene();
  ASSERT_EQ(dev_->SetRenderTarget(0, back), D3D_OK);
  ASSERT_EQ(dev_->SetDepthStencilSurface(depth), D3D_OK);
  // Draw the target 1:1 onto the back buffer: the corner stays at the top-left.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
  dev_->SetTexture(0, rt);
  SelectTexture(dev_);
  dev_->BeginScene();
  DrawRect(0, 0, 32, 16, 0xFFFFFFFF);
  dev_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  EXPECT_EQ(px[1 * width_ + 1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[3 * width_ + 7] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[4 * width_ + 7] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px[14 * width_ + 30] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px[20 * width_ + 1] & 0xFFFFFF, 0u);
  dev_->SetTexture(0, nullptr);
  depth->Release();
  back->Release();
  surface->Release();
  rt->Release();
}

// The game's sprite queue: world-space quads, each its own world matrix, texture and draw,
// the texture reset to null between them, some fogged. However the device batches them
// (unlit quads under different world matrices join one batch moved into world space), the
// picture is the one of drawing each quad alone.
TEST_F(DrawTest, SpriteQueueDrawsLookAsDrawnOneByOne) {
  IDirect3DTexture9* tex[2] = {MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}),
                               MakeTexture(1, 1, {0x80FFFF00})};
  D3DMATRIX proj = PerspectiveLH(3.14159265f / 2, 1, 0.5f, 50);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF204080);
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  const float fogRange[2] = {2, 12};
  DWORD fogBits[2];
  memcpy(fogBits, fogRange, sizeof fogBits);
  dev_->SetRenderState(D3DRS_FOGSTART, fogBits[0]);
  dev_->SetRenderState(D3DRS_FOGEND, fogBits[1]);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  const D3DMATRIX identity = Identity();
  // Each pass draws the same 24 quads; alone ends the batch after every quad.
  auto pass = [&](bool alone, BOOL fog) {
    dev_->SetRenderState(D3DRS_FOGENABLE, fog);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    dev_->BeginScene();
    for (int i = 0; i < 24; ++i) {
      float w = 0.6f + 0.1f * (i % 5), a = 0.3f * i;
      ColorVertex v[4] = {{-w, w, 0, 0xFFFFFFFF, 0, 0},
                          {w, w, 0, 0xFFC0C0FF, 1, 0},
                          {w, -w, 0, 0xFFFFFFFF, 1, 1},
                          {-w, -w, 0, 0xFFFFC0C0, 0, 1}};
      D3DMATRIX world = identity;
      world._11 = world._22 = std::cos(a);
      world._12 = std::sin(a);
      world._21 = -std::sin(a);
      world._41 = -3.0f + 0.27f * i;
      world._42 = (i % 3 - 1) * 1.5f;
      world._43 = 3.0f + 0.4f * i;
      dev_->SetTransform(D3DTS_WORLD, &world);
      dev_->SetFVF(kColorFvf);
      dev_->SetTexture(0, tex[(i / 4) % 2]);
      ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]), D3D_OK);
      dev_->SetTexture(0, nullptr);
      dev_->SetTransform(D3DTS_WORLD, &identity);
      if (alone) {
        dev_->EndScene();
        dev_->BeginScene();
      }
    }
    dev_->EndScene();
  };
  for (BOOL fog : {FALSE, TRUE}) {
    SCOPED_TRACE(fog ? "fogged" : "no fog");
    pass(true, fog);
    std::vector<uint32_t> one = ReadBack();
    pass(false, fog);
    std::vector<uint32_t> queued = ReadBack();
    int off = 0, lit = 0;
    for (size_t i = 0; i < one.size(); ++i) {
      off += !Near(queued[i] & 0xFFFFFF, one[i] & 0xFFFFFF);
      lit += (one[i] & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 1000);
    EXPECT_LE(off, 8) << "pixels off of " << one.size();  // an edge pixel may move
  }
  tex[0]->Release();
  tex[1]->Release();
}

// A texture let go while its draw waits in the batch is kept until the batch is drawn.
TEST_F(DrawTest, ATextureReleasedWhileItsDrawWaitsStillDraws) {
  IDirect3DTexture9* red = MakeTexture(1, 1, {0xFFFF0000});
  IDirect3DTexture9* blue = MakeTexture(1, 1, {0xFF0000FF});
  SelectTexture(dev_);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  dev_->SetTexture(0, red);
  DrawRect(0, 0, 8, 8, 0xFFFFFFFF);
  dev_->SetTexture(0, nullptr);
  red->Release();  // the caller's last reference
  dev_->SetTexture(0, blue);
  DrawRect(8, 0, 16, 8, 0xFFFFFFFF);
  dev_->EndScene();
  EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(12, 4) & 0xFFFFFF, 0x0000FFu);
  dev_->SetTexture(0, nullptr);
  blue->Release();
}

// More streamed vertices in one frame than the streaming ring holds: it starts again at
// its beginning, and every draw before and after still shows.
TEST_F(DrawTest, StreamedDrawsPastTheRingsEnd) {
  dev_->SetTexture(0, nullptr);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  // 64 x 64 one-pixel quads a round, each colour its own batch (alpha blending toggled),
  // twelve rounds: about 6 MB of vertices and indices.
  for (int round = 0; round < 12; ++round)
    for (int y = 0; y < 64; ++y) {
      dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, (y + round) & 1);
      for (int x = 0; x < 64; ++x)
        DrawRect(float(x), float(y), float(x + 1), float(y + 1),
                 0xFF000000 | uint32_t(round * 20) << 16 | uint32_t(x * 4) << 8 | uint32_t(y * 4));
    }
  dev_->EndScene();
  for (int y = 0; y < 64; y += 9)
    for (int x = 0; x < 64; x += 7)
      ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, uint32_t(11 * 20) << 16 | uint32_t(x * 4) << 8 | uint32_t(y * 4))
          << x << "," << y;
}

// The index check of DrawIndexedPrimitive follows each unlock of the index buffer: an index
// written past the vertices is refused where it is drawn, and drawing is allowed again once
// it is rewritten.
TEST_F(DrawTest, IndexBoundsFollowEachUnlock) {
  const TLVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {64, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(sizeof quad, 0, kTLFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  memcpy(p, quad, sizeof quad);
  vb->Unlock();
  auto write = [&](uint16_t last) {
    const uint16_t tris[6] = {0, 1, 2, 0, 2, last};
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    memcpy(p, tris, sizeof tris);
    ib->Unlock();
  };
  dev_->SetTexture(0, nullptr);
  dev_->SetFVF(kTLFvf);
  dev_->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  dev_->SetIndices(ib);
  dev_->BeginScene();
  write(3);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  write(9);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);  // not drawn: allowed
  write(3);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  dev_->EndScene();
  dev_->SetStreamSource(0, nullptr, 0, 0);
  dev_->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

// The four corners of the pixels [x0, x1) x [y0, y1) as a fan of pre-transformed vertices.
void Quad(TLVertex* v, float x0, float y0, float x1, float y1, D3DCOLOR c) {
  const TLVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, c, 0, 0},
                         {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, c, 0, 0},
                         {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, c, 0, 0},
                         {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, c, 0, 0}};
  memcpy(v, q, sizeof q);
}

IDirect3DVertexBuffer9* VertexBufferOf(IDirect3DDevice9* dev, const void* bytes, UINT length) {
  IDirect3DVertexBuffer9* vb = nullptr;
  EXPECT_EQ(dev->CreateVertexBuffer(length, 0, kTLFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  if (!vb) return nullptr;
  void* p = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  memcpy(p, bytes, length);
  vb->Unlock();
  return vb;
}

// Where a draw reads its vertices: the stream offset (a whole number of vertices or not)
// and the first vertex or base vertex add up, for plain and indexed draws.
TEST_F(DrawTest, StreamOffsetsAndFirstVerticesAddUp) {
  // Four quads, each a colour of its own in its own place; in the second buffer after an
  // 8-byte header, so that no offset into it is a whole number of vertices.
  const D3DCOLOR colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const UINT stride = sizeof(TLVertex);
  std::vector<uint8_t> bytes(8 + 16 * stride);
  for (int q = 0; q < 4; ++q) {
    TLVertex v[4];
    Quad(v, float(q * 8), 0, float(q * 8 + 8), 8, colors[q]);
    memcpy(bytes.data() + 8 + q * sizeof v, v, sizeof v);
  }
  IDirect3DVertexBuffer9* plain = VertexBufferOf(dev_, bytes.data() + 8, 16 * stride);
  IDirect3DVertexBuffer9* headed = VertexBufferOf(dev_, bytes.data(), UINT(bytes.size()));
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  const uint16_t tris[6] = {0, 1, 2, 0, 2, 3};
  memcpy(p, tris, sizeof tris);
  ib->Unlock();
  struct Case {
    const char* name;
    bool headed;
    UINT offset;  // bytes
    int first;    // first vertex (plain draws) or base vertex (indexed)
    bool indexed;
    int quad;     // the quad that shows
  } cases[] = {
      {"offset 0, first vertex 4", false, 0, 4, false, 1},
      {"offset of 8 vertices, first vertex 4", false, 8 * stride, 4, false, 3},
      {"offset of 4 vertices, base vertex 4", false, 4 * stride, 4, true, 2},
      {"offset 0, base vertex 12", false, 0, 12, true, 3},
      {"header, first vertex 8", true, 8, 8, false, 2},
      {"header and a quad, first vertex 0", true, 8 + 4 * stride, 0, false, 1},
      {"header, base vertex 4", true, 8, 4, true, 1},
      {"header and a quad, base vertex 8", true, 8 + 4 * stride, 8, true, 3},
  };
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetFVF(kTLFvf);
  dev_->SetIndices(ib);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    ASSERT_EQ(dev_->SetStreamSource(0, c.headed ? headed : plain, c.offset, stride), D3D_OK);
    dev_->BeginScene();
    if (c.indexed)
      EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.first, 0, 4, 0, 2), D3D_OK);
    else
      EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLEFAN, UINT(c.first), 2), D3D_OK);
    dev_->EndScene();
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(Pixel(q * 8 + 4, 4) & 0xFFFFFF, q == c.quad ? colors[q] & 0xFFFFFF : 0u) << "quad " << q;
  }
  dev_->SetStreamSource(0, nullptr, 0, 0);
  dev_->SetIndices(nullptr);
  plain->Release();
  headed->Release();
  ib->Release();
}

// Buffers released and made again (GL may hand the new ones the old names) are read for
// what they hold now, never for what the released ones held.
TEST_F(DrawTest, ANewBufferInAReleasedOnesPlaceIsReadForItsOwnData) {
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetFVF(kTLFvf);
  const D3DCOLOR colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // Each round its quad somewhere else, and indices that draw only one of its triangles:
    // the lower left one in round 1, the upper right one otherwise.
    TLVertex v[4];
    Quad(v, float(round * 16), 8, float(round * 16 + 16), 24, colors[round]);
    IDirect3DVertexBuffer9* vb = VertexBufferOf(dev_, v, sizeof v);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(3 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const uint16_t upper[3] = {0, 1, 2}, lower[3] = {0, 2, 3};
    memcpy(p, round == 1 ? lower : upper, sizeof upper);
    ib->Unlock();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    dev_->SetStreamSource(0, vb, 0, sizeof(TLVertex));
    dev_->SetIndices(ib);
    dev_->BeginScene();
    EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
    dev_->EndScene();
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    int x0 = round * 16;
    uint32_t want = colors[round] & 0xFFFFFF;
    EXPECT_EQ(Pixel(x0 + 13, 10) & 0xFFFFFF, round == 1 ? 0u : want);  // upper right
    EXPECT_EQ(Pixel(x0 + 2, 21) & 0xFFFFFF, round == 1 ? want : 0u);   // lower left
    for (int other = 0; other < 3; ++other) {
      if (other == round) continue;
      EXPECT_EQ(Pixel(other * 16 + 8, 16) & 0xFFFFFF, 0u) << "quad " << other;
    }
  }
}

// The values a program reads are sent again whenever they change, whatever other programs
// draw in between: lit quads whose material and place change from draw to draw, between
// pre-transformed ones.
TEST_F(DrawTest, EachDrawShowsItsOwnMaterialAndPlace) {
  struct Pos {
    float x, y, z;
  };
  const Pos quad[4] = {{0, 0, 0.5f}, {8, 0, 0.5f}, {8, 8, 0.5f}, {0, 8, 0.5f}};
  const D3DCOLORVALUE colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  D3DMATRIX proj = PixelProjection(float(width_), float(height_));
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  // Materials red, green, blue, red, green, blue along the row, a grey 2D quad after each.
  for (int i = 0; i < 6; ++i) {
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 m{};
    m.Ambient = colors[i % 3];
    dev_->SetMaterial(&m);
    D3DMATRIX world = Identity();
    world._41 = float(i * 10) - 0.5f;
    world._42 = 4.0f - 0.5f;
    dev_->SetTransform(D3DTS_WORLD, &world);
    dev_->SetFVF(D3DFVF_XYZ);
    EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawRect(float(i * 10), 20, float(i * 10 + 8), 28, 0xFF808080);
  }
  dev_->EndScene();
  const uint32_t want[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "quad " << i);
    EXPECT_EQ(Pixel(i * 10 + 4, 8) & 0xFFFFFF, want[i % 3]);
    EXPECT_EQ(Pixel(i * 10 + 4, 24) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(Pixel(i * 10 + 9, 8) & 0xFFFFFF, 0u);  // between the quads
  }
}

TEST_F(DrawTest, PresentCountsTheFrameAndTakesOnlyNullArguments) {
  uint64_t before = plat::FrameCount();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1, 0);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(plat::FrameCount(), before + 1);
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(dev_->Present(&r, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
