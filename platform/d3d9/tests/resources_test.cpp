// Textures, surfaces, buffers and the device's life: locks on any level and rectangle,
// the formats callers use, reference counts, Reset with its pools, and a lost device.
#include <cstdlib>
#include <string>

#include "d3d9_fixture.h"
#include "plat.h"

namespace d3d9test {
namespace {

using ResourceTest = DeviceTest;

// Makes stage 0 hand the sampled texel on unchanged in colour and alpha, so the vertex colour
// given to DrawRect plays no part in the result. Stage states belong to the device and go back to
// their defaults on Reset, so this has to be called again after a Reset or an Open.
void SelectTexture(IDirect3DDevice9* dev) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// Follows one rectangle of level 1 through a write lock, a read lock and a draw. Asking for 0
// levels gives the full chain: each side halves, rounds down and stops at 1, so a height of 12
// goes 6, 3, 1, 1.
TEST_F(ResourceTest, LockRectOfASubRectangleOnLevelOne) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(16, 12, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 5u);  // 16x12, 8x6, 4x3, 2x1, 1x1
  D3DSURFACE_DESC d{};
  ASSERT_EQ(t->GetLevelDesc(1, &d), D3D_OK);
  EXPECT_EQ(d.Width, 8u);
  EXPECT_EQ(d.Height, 6u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);

  // Right and bottom are exclusive, so this covers x 2 to 5 and y 1 to 3, which is 4 by 3 texels.
  RECT r{2, 1, 6, 4};
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(1, &lr, &r, 0), D3D_OK);
  // The pitch belongs to the whole 8-texel level, not to the 4-texel rectangle. Padding is allowed
  // for, so rows have to be stepped by lr.Pitch and not by a computed width.
  ASSERT_GE(lr.Pitch, 8 * 4);
  // pBits points at the rectangle's own top-left texel, so the loops start at 0. Each texel
  // records its place inside the rectangle, y in green and x in blue: x 3, y 2 stores 0xFF000203.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF000000 | (y << 8) | x;
  ASSERT_EQ(t->UnlockRect(1), D3D_OK);

  // The whole level reads back the rectangle in place and zeros around it (new textures
  // are zero-filled).
  ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // This lock starts at the level's origin, so the expected value takes the rectangle's offset
      // off again: level texel (5, 3) has to hold what was written at (3, 2), 0xFF000203.
      uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(v, inside ? (0xFF000000u | ((y - 1) << 8) | (x - 2)) : 0u) << x << "," << y;
    }
  t->UnlockRect(1);

  // And the upload reached the GL texture: draw level 1 at 1:1.
  dev_->SetTexture(0, t);
  // MAXMIPLEVEL 1 bars level 0, which was left zero and would show nothing of the write. An 8 by 6
  // quad then puts one texel of level 1 on each pixel.
  dev_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
  dev_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  SelectTexture(dev_);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0);
  dev_->BeginScene();
  DrawRect(0, 0, 8, 6, 0xFFFFFFFF);
  dev_->EndScene();
  std::vector<uint32_t> px = ReadBack();
  // Pixel (2, 1) shows the rectangle's first texel and (5, 3) its last. The target was cleared to
  // blue, so black at (2, 1) and (0, 0) proves that the quad was drawn there, and the mask leaves
  // alpha out of the comparison.
  EXPECT_EQ(px[1 * width_ + 2] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(px[3 * width_ + 5] & 0xFFFFFF, 0x000203u);
  EXPECT_EQ(px[0 * width_ + 0] & 0xFFFFFF, 0x000000u);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

// Collects the calls that have to return D3DERR_INVALIDCALL. Three textures are needed because the
// answer to a lock depends on usage and pool: t is managed and lockable, rt is a render target,
// and def is in the default pool without the dynamic usage.
TEST_F(ResourceTest, BadLocksAndCreationsFail) {
  IDirect3DTexture9 *t = nullptr, *rt = nullptr, *def = nullptr, *bad = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &def, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  // The first rectangle ends at x 9, one past the 8-texel level 0, and lies wholly off the 4 by 4
  // level 1. The second has left equal to right, so it has no width and is refused rather than
  // treated as a lock of nothing.
  RECT outside{4, 4, 9, 8}, empty{3, 3, 3, 5};
  EXPECT_EQ(t->LockRect(2, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "a level that does not exist";
  EXPECT_EQ(t->LockRect(1, &lr, &outside, 0), D3DERR_INVALIDCALL) << "level 1 is 4x4";
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(0, &lr, &empty, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";
  // A level takes one lock at a time. The refused second lock must leave the first one standing,
  // which the successful UnlockRect then shows.
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "render target";
  EXPECT_EQ(def->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "default pool, not dynamic";
  D3DSURFACE_DESC d{};
  EXPECT_EQ(t->GetLevelDesc(2, &d), D3DERR_INVALIDCALL);
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(t->GetSurfaceLevel(5, &s), D3DERR_INVALIDCALL);

  // Rows with one refused argument each: a zero width, one level too many, formats not offered for
  // textures, and usages or pools that do not go together. The first render-target row differs
  // from rt above in its pool alone, the second in its format alone.
  struct Create {
    UINT w, h, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  } refused[] = {
      {0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},       // 8x8 has 4 levels
      {8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED},
      {8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED},
      {8, 8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED},
      {8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},
      {8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT},
      {8, 8, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
      {8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH},
  };
  for (const Create& c : refused) {
    EXPECT_EQ(dev_->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &bad, nullptr), D3DERR_INVALIDCALL)
        << c.w << "x" << c.h << " levels " << c.levels << " format " << c.format;
    // A refused creation must leave the output pointer as it was. The same variable serves each
    // row, so a stray write would show here.
    EXPECT_EQ(bad, nullptr);
  }
  // Non-powers of two are fine.
  ASSERT_EQ(dev_->CreateTexture(13, 7, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr), D3D_OK);
  bad->Release();
  def->Release();
  rt->Release();
  t->Release();
}

// Each format a caller uses, written in its own layout and drawn.
TEST_F(ResourceTest, TextureFormatsSampleAsDirect3DDefinesThem) {
  // Channels narrower than 8 bits widen to the full range. For A4R4G4B4, 0x8F00 has alpha 8, which
  // becomes 0x88, and red F, which becomes 0xFF. For A1R5G5B5, 0x7C00 has its alpha bit clear, so
  // full red comes with alpha 0. A8 gives black with alpha, and L8 repeats its value in red, green
  // and blue.
  struct Case {
    D3DFORMAT format;
    uint32_t texel;   // in the format's own layout
    uint32_t argb;    // what sampling gives
  } cases[] = {
      {D3DFMT_A8R8G8B8, 0x80112233, 0x80112233},
      {D3DFMT_X8R8G8B8, 0x00112233, 0xFF112233},  // X reads as opaque
      {D3DFMT_R5G6B5, 0xF800, 0xFFFF0000},
      {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
      {D3DFMT_A1R5G5B5, 0x801F, 0xFF0000FF},
      {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000},
      {D3DFMT_X1R5G5B5, 0x03E0, 0xFF00FF00},
      {D3DFMT_A4R4G4B4, 0x8F00, 0x88FF0000},
      {D3DFMT_X4R4G4B4, 0x00F0, 0xFF00FF00},
      {D3DFMT_A8, 0x40, 0x40000000},
      {D3DFMT_L8, 0x40, 0xFF404040},
      {D3DFMT_A8L8, 0x8040, 0x80404040},
  };
  Close();
  Open(8, 8, D3DFMT_A8R8G8B8);  // keeps the drawn alpha for the check
  // Has to follow Open, since the stage states set on the earlier device went with it.
  SelectTexture(dev_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " texel 0x" << std::hex << c.texel);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Bytes per texel: 1 for A8 and L8, 4 for the two 32-bit formats, 2 for the rest of the table.
    // A new format of another size needs a branch of its own here.
    UINT bytes = c.format == D3DFMT_A8 || c.format == D3DFMT_L8                                   ? 1
                 : c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8 ? 4
                                                                                                  : 2;
    // The pitch must be exact for a single texel, so even a 1-byte row is not rounded up to 4.
    EXPECT_EQ(lr.Pitch, INT(bytes));
    // Copies the low bytes of the 32-bit value, which come first in memory on a little-endian
    // machine: 0xF800 in R5G6B5 is stored as 00 F8.
    memcpy(lr.pBits, &c.texel, bytes);
    t->UnlockRect(0);
    dev_->SetTexture(0, t);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    dev_->BeginScene();
    // One texel stretched over the whole 8 by 8 target gives every pixel the same colour, so a
    // single pixel read from the middle is enough.
    DrawRect(0, 0, 8, 8, 0xFFFFFFFF);
    dev_->EndScene();
    EXPECT_TRUE(Near(Pixel(3, 3), c.argb, 3));
    dev_->SetTexture(0, nullptr);
    t->Release();
  }
}

// A texture and the surface of its level move one shared counter, so a reference taken through
// either keeps both alive. The back buffer works the same way with the device's counter.
TEST_F(ResourceTest, SurfacesShareTheirContainersCount) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  EXPECT_EQ(t->AddRef(), 3u);  // the caller's, the surface's and this one
  t->Release();
  IDirect3DTexture9* container = nullptr;
  ASSERT_EQ(s->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
  EXPECT_EQ(container, t);
  // GetContainer added a reference of its own. Unless it is given back, the Release below would
  // return 2 instead of 1.
  container->Release();
  // A level keeps the texture alive, and its lock reaches the texture's copy.
  EXPECT_EQ(t->Release(), 1u);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
  // Four texels of 4 bytes, with no padding.
  EXPECT_EQ(lr.Pitch, 16);
  s->UnlockRect();
  // The last reference goes through the surface, and the shared count reaches 0 although the
  // texture's own pointer was released earlier.
  EXPECT_EQ(s->Release(), 0u);

  // The back buffer's count is the device's.
  IDirect3DSurface9* bb = nullptr;
  // AddRef returns the raised count, so one less is the count before the call. The Release after
  // it undoes the probe, and the same trick is used again once the back buffer is held.
  ULONG before = dev_->AddRef() - 1;
  dev_->Release();
  ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  EXPECT_EQ(dev_->AddRef() - 1, before + 1);
  dev_->Release();
  bb->Release();
  EXPECT_EQ(dev_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &bb), D3DERR_INVALIDCALL);
}

// Swaps in a 16 by 8 target with a depth surface of its own, draws with the depth test, reads the
// target back, then writes to it through a lock. Because the target is 16 wide, pixel (x, y) sits
// at y * 16 + x in what ReadSurface returns.
TEST_F(ResourceTest, LockableRenderTargetAndDepthSurfaceSwitch) {
  IDirect3DSurface9 *rt = nullptr, *ds = nullptr, *back = nullptr, *depth = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(16, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr), D3D_OK);
  // TRUE here is the Discard argument, while in the same place CreateRenderTarget takes Lockable.
  // It therefore does not ask for a lockable depth surface, and the LockRect on ds below is
  // refused.
  ASSERT_EQ(dev_->CreateDepthStencilSurface(16, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &ds, nullptr), D3D_OK);
  // Both getters add a reference. The surfaces are kept so that the device can be put back as it
  // was, and are released in the final loop.
  dev_->GetRenderTarget(0, &back);
  dev_->GetDepthStencilSurface(&depth);
  ASSERT_EQ(dev_->SetRenderTarget(0, rt), D3D_OK);
  ASSERT_EQ(dev_->SetDepthStencilSurface(ds), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1, 0);
  dev_->BeginScene();
  // Depth was cleared to 1, so red at 0.2 passes. Blue at 0.6 then fails where red already stands
  // and passes elsewhere: (1, 1) stays red, (6, 6) turns blue, and (12, 1) keeps the green of the
  // clear.
  DrawRect(0, 0, 4, 4, 0xFFFF0000, 0.2f);
  DrawRect(0, 0, 8, 8, 0xFF0000FF, 0.6f);  // behind the red one: only where red is not
  dev_->EndScene();
  std::vector<uint32_t> px = ReadSurface(rt);
  EXPECT_EQ(px[1 * 16 + 1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[6 * 16 + 6] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px[1 * 16 + 12] & 0xFFFFFF, 0x00FF00u);
  // A lock writes back on unlock.
  D3DLOCKED_RECT lr{};
  // Two texels, x 10 and 11 on row 2. Index 1 from pBits is therefore (11, 2), the pixel read back
  // after the unlock.
  RECT r{10, 2, 12, 3};
  ASSERT_EQ(rt->LockRect(&lr, &r, 0), D3D_OK);
  static_cast<uint32_t*>(lr.pBits)[1] = 0xFFABCDEF;
  rt->UnlockRect();
  EXPECT_EQ(ReadSurface(rt)[2 * 16 + 11] & 0xFFFFFF, 0xABCDEFu);
  // Depth surfaces are not lockable; render target 1 does not exist.
  EXPECT_EQ(ds->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetRenderTarget(1, rt), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetRenderTarget(0, ds), D3DERR_INVALIDCALL);
  // The earlier surfaces are bound again before the releases, so rt and ds are no longer in use by
  // the device when their references go.
  dev_->SetRenderTarget(0, back);
  dev_->SetDepthStencilSurface(depth);
  for (IDirect3DSurface9* s : {rt, ds, back, depth}) s->Release();
}

// Fills a four-vertex buffer in two partial locks, the later vertices first, then draws it as a
// fan. The square comes out whole only if the second lock leaves the bytes of the first untouched.
TEST_F(ResourceTest, VertexBufferDrawsAndChecksItsBounds) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  D3DVERTEXBUFFER_DESC d{};
  vb->GetDesc(&d);
  EXPECT_EQ(d.Size, 4 * sizeof(TLVertex));
  EXPECT_EQ(d.FVF, kTLFvf);
  void* p = nullptr;
  // Offset plus size has to stay inside the buffer: five vertices are asked of a buffer that holds
  // four.
  EXPECT_EQ(vb->Lock(0, 5 * sizeof(TLVertex), &p, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(vb->Lock(sizeof(TLVertex), 0, &p, 0), D3D_OK);  // from the second vertex to the end
  // Direct3D 9 puts pixel centres on whole coordinates, so edges at -0.5 and 7.5 cover exactly
  // pixels 0 to 7. That is why (6, 6) is yellow and (8, 1) keeps the black of the clear.
  TLVertex v[3] = {{7.5f, -0.5f, 0.5f, 1, 0xFFFFFF00, 0, 0},
                   {7.5f, 7.5f, 0.5f, 1, 0xFFFFFF00, 0, 0},
                   {-0.5f, 7.5f, 0.5f, 1, 0xFFFFFF00, 0, 0}};
  memcpy(p, v, sizeof v);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(0, sizeof(TLVertex), &p, 0), D3D_OK);
  TLVertex first = {-0.5f, -0.5f, 0.5f, 1, 0xFFFFFF00, 0, 0};
  memcpy(p, &first, sizeof first);
  vb->Unlock();
  // Each Lock is paired with one Unlock, and both pairs are closed by now, so a further Unlock is
  // an error.
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  dev_->SetFVF(kTLFvf);
  dev_->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  dev_->BeginScene();
  // A fan of n triangles reads n + 2 vertices. Two triangles from vertex 0 use 0 to 3, which fits;
  // from vertex 1 they would need vertex 4, so the draw is refused.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2), D3DERR_INVALIDCALL) << "runs past the buffer";
  dev_->EndScene();
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(Pixel(6, 6) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(Pixel(8, 1) & 0xFFFFFF, 0u);
  IDirect3DVertexBuffer9* got = nullptr;
  UINT off = 1, stride = 0;
  dev_->GetStreamSource(0, &got, &off, &stride);
  EXPECT_EQ(got, vb);
  EXPECT_EQ(stride, sizeof(TLVertex));
  // GetStreamSource added a reference. It has to be returned for the final Release of vb to reach
  // 0.
  got->Release();
  dev_->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(vb->Release(), 0u);
}

// Holds two obstacles, a default-pool texture and a back-buffer reference, and removes them one at
// a time. Reset has to fail while either remains, and the managed texture stays held throughout.
TEST_F(ResourceTest, ResetKeepsManagedTexturesAndRestoresDefaults) {
  IDirect3DTexture9* managed = MakeTexture(1, 1, {0xFF00FF00});
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  IDirect3DSurface9* bb = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // Lighting is on by default, so turning it off gives the successful Reset something visible to
  // restore.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // While a default-pool resource or a back-buffer reference is held, Reset fails and the
  // device waits for a Reset that can succeed.
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // After a refused Reset the two calls answer differently: TestCooperativeLevel says that a Reset
  // is due, while Present reports the device as lost.
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  rt->Release();
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  bb->Release();
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(TRUE)) << "Reset brings every state back to its default";
  // The managed texture survived with its contents.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
  // Reset also undid the states, so lighting, the texture and the stage setup are set again before
  // drawing.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetTexture(0, managed);
  SelectTexture(dev_);
  dev_->BeginScene();
  DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
  dev_->EndScene();
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  dev_->SetTexture(0, nullptr);
  managed->Release();
}

// A managed texture's texels may live only in the GL texture between locks: each lock must
// still give back exactly the bytes written, on every level, after draws and after a Reset,
// and a lock of part of a level must leave the rest as it was.
TEST_F(ResourceTest, ManagedLocksReadBackWhatWasWritten) {
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8,
                               D3DFMT_A4R4G4B4, D3DFMT_R5G6B5};
  for (D3DFORMAT format : formats) {
    SCOPED_TRACE(static_cast<int>(format));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(7, 5, 2, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    const UINT bpp = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4
                     : format == D3DFMT_A8 || format == D3DFMT_L8        ? 1
                                                                          : 2;
    // Gives each byte a value from its level, position and place in the texel, so swapped rows,
    // levels or channels show up. Byte 0 of texel (2, 1) on level 0 is 37 + 22 + 3 = 62. The
    // largest value for these sizes is 232, so the cast loses nothing.
    auto pattern = [&](UINT level, UINT x, UINT y, UINT byte) {
      return static_cast<uint8_t>(level * 101 + y * 37 + x * 11 + byte * 5 + 3);
    };
    // Compares every byte of the level, including the X byte of X8R8G8B8 that sampling ignores,
    // because a lock has to return it as written. Mismatches are counted first, so a bad level
    // gives one failure and not one for each byte. Padding beyond the texels of a row is not
    // looked at.
    auto expectLevel = [&](UINT level, UINT w, UINT h, const char* when) {
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      int wrong = 0;
      for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
          for (UINT b = 0; b < bpp; ++b)
            wrong += static_cast<const uint8_t*>(lr.pBits)[y * lr.Pitch + x * bpp + b] != pattern(level, x, y, b);
      t->UnlockRect(level);
      EXPECT_EQ(wrong, 0) << "level " << level << " " << when;
    };
    // A first lock sees the zeros of a new texture.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(1, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(lr.pBits)[lr.Pitch + 1], 0);
    t->UnlockRect(1);
    for (UINT level = 0; level < 2; ++level) {
      // Level 1 of a 7 by 5 texture is 3 by 2, since halves are rounded down.
      const UINT w = level ? 3 : 7, h = level ? 2 : 5;
      ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
          for (UINT b = 0; b < bpp; ++b) static_cast<uint8_t*>(lr.pBits)[y * lr.Pitch + x * bpp + b] = pattern(level, x, y, b);
      ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    }
    dev_->SetTexture(0, t);
    dev_->BeginScene();
    // The picture is not checked. The draw is there to make the device use the texture between the
    // write and the next lock.
    DrawRect(0, 0, 7, 5, 0xFFFFFFFF);
    dev_->EndScene();
    dev_->SetTexture(0, nullptr);
    expectLevel(0, 7, 5, "after a draw");
    expectLevel(1, 3, 2, "after a draw");
    // A lock of one texel changes that texel only.
    RECT one{2, 1, 3, 2};
    ASSERT_EQ(t->LockRect(0, &lr, &one, 0), D3D_OK);
    // Writes the value this texel already holds, so the expected pattern stays valid for the whole
    // level, and a difference afterwards means that the lock disturbed something.
    for (UINT b = 0; b < bpp; ++b) static_cast<uint8_t*>(lr.pBits)[b] = pattern(0, 2, 1, b);
    t->UnlockRect(0);
    ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
    expectLevel(0, 7, 5, "after a one-texel lock and a Reset");
    expectLevel(1, 3, 2, "after a Reset");
    t->Release();
  }
}

// The viewport and the back buffer have to follow the new size without being set by the caller.
// Changes go to a copy, so pp_ keeps the fixture's own parameters. The last Reset asks for
// multisampling, which is refused.
TEST_F(ResourceTest, ResetToANewSize) {
  D3DPRESENT_PARAMETERS pp = pp_;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 16u);
  IDirect3DSurface9* bb = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DSURFACE_DESC d{};
  bb->GetDesc(&d);
  EXPECT_EQ(d.Width, 32u);
  bb->Release();
  pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
}

// STARGLADE_LOSE_DEVICE=frame,count: Present fails from that frame for count frames, Reset
// reports the loss until then, and a Reset afterwards brings the device back.
TEST_F(ResourceTest, TheTestDriverCanLoseTheDevice) {
  Close();
  uint64_t next = plat::FrameCount() + 1;
  // With a frame count of 10, next is 11 and the setting reads "12,2": the first Present is frame
  // 11 and succeeds, and frames 12 and 13 fail. This relies on the count carrying on across Open.
  std::string spec = std::to_string(next + 1) + ",2";
  // Has to be set before Open, which is where the setting is picked up. It is removed straight
  // afterwards so that devices opened by later tests do not lose theirs.
  setenv("STARGLADE_LOSE_DEVICE", spec.c_str(), 1);
  Open(16, 16);
  unsetenv("STARGLADE_LOSE_DEVICE");
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // A Reset during the loss changes nothing. It is the failed Presents that use up the count:
  // after the second one the state moves from lost to waiting for a Reset.
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST) << "not reset yet";
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A loss is told once, by its first failed Present; a Reset refused while a default-pool
// resource lives says why each time, so a frame that cannot be reset writes one line.
TEST_F(ResourceTest, ALossWritesOneLineAndARefusedResetOneLineAFrame) {
  Close();
  uint64_t next = plat::FrameCount() + 1;
  // The loss starts at the very first Present and lasts three. The first two calls of Frame fall
  // inside it; in the third, Present uses up the last lost frame, so the Reset after it is really
  // tried and is refused because of rt.
  std::string spec = std::to_string(next) + ",3";
  setenv("STARGLADE_LOSE_DEVICE", spec.c_str(), 1);
  Open(16, 16);
  unsetenv("STARGLADE_LOSE_DEVICE");
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  // One turn of a caller's loop, returning whatever the two calls wrote to stderr. Results are
  // dropped, since the checks compare the text exactly, and an empty string means that neither
  // call wrote a line.
  auto Frame = [this] {
    ::testing::internal::CaptureStderr();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
    dev_->Reset(&pp_);
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(Frame(), "[platform] Present: the device is lost (STARGLADE_LOSE_DEVICE)\n");
  EXPECT_EQ(Frame(), "") << "still lost: nothing more to tell";
  const std::string refused =
      "[platform] Reset: 1 default-pool resources and 0 back-buffer or depth-surface references still held\n";
  EXPECT_EQ(Frame(), refused);
  EXPECT_EQ(Frame(), refused);
  rt->Release();
  // Present still fails in this turn, silently, because the Reset comes after it. The plain
  // Present below is the first to succeed.
  EXPECT_EQ(Frame(), "") << "reset";
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(ResourceTest, CreationChecksItsArguments) {
  IDirect3DDevice9* second = nullptr;
  D3DPRESENT_PARAMETERS pp = pp_;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &second),
            D3DERR_NOTAVAILABLE)
      << "one device at a time";
  // The fixture's device has to go first, or each creation below would be refused for being a
  // second one.
  Close();
  RegisterClassExA(nullptr);  // harmless; keeps the class registered by Open
  window_ = CreateWindowExA(0, testsupport::kWindowClass, "t", 0, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
  d3d_ = Direct3DCreate9(31);  // the game's SDK version
  ASSERT_NE(d3d_, nullptr);
  EXPECT_EQ(Direct3DCreate9(7), nullptr);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  // Each of the first five rows has one fault: the device type, no vertex processing flag, the
  // multithreaded flag, no window, and a colour format for depth. The good row must stay last,
  // because its device would make later creations fail for another reason, and the checks after
  // the loop read its dev_ and pp.
  struct Case {
    D3DDEVTYPE type;
    DWORD flags;
    HWND window;
    D3DFORMAT depth;
    HRESULT result;
  } cases[] = {
      {D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING, window_, D3DFMT_D16, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_HAL, 0, window_, D3DFMT_D16, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_HAL, D3DCREATE_MULTITHREADED | D3DCREATE_HARDWARE_VERTEXPROCESSING, window_, D3DFMT_D16,
       D3DERR_INVALIDCALL},
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, D3DFMT_D16, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, window_, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING, window_, D3DFMT_D24S8, D3D_OK},
  };
  for (const Case& c : cases) {
    // Cleared for each row, since CreateDevice writes the size it chose back into the parameters.
    // The zero width and height are what ask for the window's size.
    pp = D3DPRESENT_PARAMETERS{};
    pp.BackBufferFormat = mode.Format;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = c.depth;
    EXPECT_EQ(d3d_->CreateDevice(0, c.type, c.window, c.flags, &pp, &dev_), c.result) << c.type << " " << c.flags;
  }
  // The windowed back buffer of size 0 takes the window's size.
  ASSERT_NE(dev_, nullptr);
  EXPECT_EQ(pp.BackBufferWidth, 32u);
  // With a stencil buffer, the stencil can be cleared.
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, 7), D3D_OK);
}

// A resource the caller has released while the device still has it bound can be handed back
// by the Get methods; taking and dropping that reference again must leave the device's own
// count where it was (the sprite saves and restores bound textures this way).
TEST_F(ResourceTest, BoundResourcesHandedBackKeepTheDeviceCountBalanced) {
  // Reads the count without changing it: Release returns what is left once the extra reference is
  // gone.
  auto deviceRefs = [&] {
    dev_->AddRef();
    return dev_->Release();
  };
  ULONG before = deviceRefs();
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(64, 0, kTLFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  dev_->SetTexture(0, t);
  dev_->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  // A binding does not show in the returned count, so it is 0 here, yet the device keeps the
  // object usable until it is unbound.
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  // Each pass takes a count from 0 to 1 and back to 0. Repeating it lets an imbalance add up, and
  // the Get calls must still return the same objects after their count has reached 0 before.
  for (int i = 0; i < 3; ++i) {
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(dev_->GetTexture(0, &got), D3D_OK);
    ASSERT_EQ(got, t);
    got->Release();
    IDirect3DVertexBuffer9* gotVb = nullptr;
    UINT off = 0, stride = 0;
    ASSERT_EQ(dev_->GetStreamSource(0, &gotVb, &off, &stride), D3D_OK);
    ASSERT_EQ(gotVb, vb);
    gotVb->Release();
  }
  // Unbinding ends the device's hold on both objects, so the count can be compared with the one
  // taken before they existed.
  dev_->SetTexture(0, nullptr);
  dev_->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(deviceRefs(), before);
}

}  // namespace
}  // namespace d3d9test
