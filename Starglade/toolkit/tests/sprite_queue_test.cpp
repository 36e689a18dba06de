// The sprite queue: distances and the far-to-near sort; on the device the quad's size and
// texture coordinates, the four modes, fog switched off for additive items and on after them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fixtures.h"
#include "toolkit/sprite_queue.h"

using namespace tktest;

namespace {

SpriteItem ItemAt(float x, float y, float z, BYTE mode, IDirect3DTexture9* tex = nullptr) {
  SpriteItem it{};
  it.right = 32;
  it.bottom = 16;
  it.texture = tex;
  it.colour = 0xFFFFFFFF;
  D3DXMatrixTranslation(&it.world, x, y, z);
  it.pointSize = 1;
  it.mode = mode;
  return it;
}

DWORD Float(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

}  // namespace

TEST(SpriteQueue, AddMeasuresFromTheCameraAndSortPutsTheFarthestFirst) {
  D3DXMATRIX cam;
  D3DXMatrixTranslation(&cam, 0, 0, -5);
  CSpriteQueue q;
  q.SetCamera(&cam);
  q.Clear();
  q.Add(ItemAt(0, 0, 0, 0));    // 5
  q.Add(ItemAt(0, 0, 45, 7));   // 50, a mode that draws nothing: still queued and sorted
  q.Add(ItemAt(0, 12, 0, 0));   // 13
  ASSERT_EQ(g_SpriteItems.size(), 3u);
  EXPECT_FLOAT_EQ(g_SpriteItems[0].distance, 5);
  EXPECT_FLOAT_EQ(g_SpriteItems[2].distance, 13);
  q.Sort();
  EXPECT_FLOAT_EQ(g_SpriteItems[0].distance, 50);
  EXPECT_EQ(g_SpriteItems[0].mode, 7);
  EXPECT_FLOAT_EQ(g_SpriteItems[1].distance, 13);
  EXPECT_FLOAT_EQ(g_SpriteItems[2].distance, 5);

  // A busy frame with ties: descending throughout.
  q.Clear();
  for (int i = 0; i < 500; ++i) q.Add(ItemAt(float((i * 7919) % 101), 0, -5, 0));
  q.Sort();
  for (size_t i = 1; i < g_SpriteItems.size(); ++i)
    ASSERT_GE(g_SpriteItems[i - 1].distance, g_SpriteItems[i].distance) << i;
  q.Clear();
  EXPECT_TRUE(g_SpriteItems.empty());
}

class SpriteDrawTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Left-top 32 x 16 texels white, the rest dark grey: a rectangle (0, 0, 32, 16) shows
    // white only if its texture coordinates stay within 0..0.5 by 0..0.25.
    tex_ = MakeTexture(dev_, 64, 64, [](UINT x, UINT y) -> uint32_t {
      return (x < 32 && y < 16) ? 0xFFFFFFFF : 0xFF202020;
    });
    ASSERT_NE(tex_, nullptr);
    // One world unit per pixel, looking along +Z from z = -10.
    D3DXMATRIX view, proj;
    D3DXMatrixTranslation(&view, 0, 0, 10);
    D3DXMatrixOrthoLH(&proj, float(width_), float(height_), 0.5f, 100);
    dev_->SetTransform(D3DTS_VIEW, &view);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
    PlainState();
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DXMatrixTranslation(&cam_, 0, 0, -10);
    queue_.SetCamera(&cam_);
    queue_.Clear();
  }
  void TearDown() override {
    queue_.Clear();
    if (tex_) tex_->Release();
    DeviceTest::TearDown();
  }
  DWORD State(D3DRENDERSTATETYPE s) {
    DWORD v = 0xDEAD;
    dev_->GetRenderState(s, &v);
    return v;
  }
  void Frame(D3DCOLOR background) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    dev_->BeginScene();
    queue_.DrawAll(dev_);
    dev_->EndScene();
  }

  IDirect3DTexture9* tex_ = nullptr;
  D3DXMATRIX cam_;
  CSpriteQueue queue_;
};

TEST_F(SpriteDrawTest, AQuadIsItsRectangleInUnitsAndSamplesOnlyThatRectangle) {
  // Nearest texels, so that any coordinate beyond the rectangle shows as grey.
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  queue_.Add(ItemAt(0, 0, 0, kSpriteQuad, tex_));
  Frame(0xFF000000);
  std::vector<uint32_t> px = ReadBack();
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  bool onlyWhite = true;
  for (UINT y = 0; y < height_; ++y)
    for (UINT x = 0; x < width_; ++x) {
      uint32_t c = px[y * width_ + x] & 0xFFFFFF;
      if (c == 0) continue;
      if (c != 0xFFFFFF) onlyWhite = false;
      minX = std::min(minX, int(x)), maxX = std::max(maxX, int(x));
      minY = std::min(minY, int(y)), maxY = std::max(maxY, int(y));
    }
  EXPECT_TRUE(onlyWhite) << "texels outside the rectangle were sampled";
  EXPECT_EQ(maxX - minX + 1, 32);
  EXPECT_EQ(maxY - minY + 1, 16);
  EXPECT_EQ(minX, 80 - 16);
  EXPECT_EQ(minY, 60 - 8);
  // The item's world is put back to identity, on the device too.
  D3DXMATRIX w;
  dev_->GetTransform(D3DTS_WORLD, &w);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&w));
}

TEST_F(SpriteDrawTest, ModesBlendAsTheyShouldAndFogIsOnAfterAnAdditiveItem) {
  // Half-transparent grey quads over a blue background: mode 0 mixes, mode 1 adds.
  SpriteItem blend = ItemAt(-40, 0, 0, kSpriteQuad, tex_);
  SpriteItem add = ItemAt(40, 0, 0, kSpriteQuadAdditive, tex_);
  SpriteItem none = ItemAt(0, 30, 0, 7, tex_);
  SpriteItem noTexture = ItemAt(0, -30, 0, kSpriteQuad, nullptr);
  blend.colour = add.colour = none.colour = 0x80FF0000;
  queue_.Add(blend);
  queue_.Add(add);
  queue_.Add(none);
  queue_.Add(noTexture);  // a missing image: skipped, not a crash
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  Frame(0xFF0000FF);
  EXPECT_TRUE(Near(Pixel(40, 60), 0xFF80007F, 4)) << std::hex << Pixel(40, 60);   // mixed
  EXPECT_TRUE(Near(Pixel(120, 60), 0xFF8000FF, 4)) << std::hex << Pixel(120, 60); // added
  EXPECT_TRUE(Near(Pixel(80, 30), 0xFF0000FF)) << std::hex << Pixel(80, 30);      // mode 7
  EXPECT_TRUE(Near(Pixel(80, 90), 0xFF0000FF)) << std::hex << Pixel(80, 90);      // no texture
  EXPECT_EQ(State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(State(D3DRS_FOGENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_RANGEFOGENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
}

TEST_F(SpriteDrawTest, AdditiveItemsIgnoreFogAndLeaveItOn) {
  // Fog parameters so thick that anything drawn with fog takes the fog colour; fog itself off.
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
  dev_->SetRenderState(D3DRS_FOGSTART, Float(0.0f));
  dev_->SetRenderState(D3DRS_FOGEND, Float(0.01f));
  SpriteItem before = ItemAt(-40, 0, 0, kSpriteQuad, tex_);
  SpriteItem add = ItemAt(40, 0, 0, kSpriteQuadAdditive, tex_);
  SpriteItem after = ItemAt(0, 30, 0, kSpriteQuad, tex_);
  before.colour = add.colour = after.colour = 0xFFFF0000;
  queue_.Add(before);
  queue_.Add(add);
  queue_.Add(after);
  Frame(0xFF000000);
  EXPECT_TRUE(Near(Pixel(40, 60), 0xFFFF0000)) << std::hex << Pixel(40, 60);   // no fog yet
  EXPECT_TRUE(Near(Pixel(120, 60), 0xFFFF0000)) << std::hex << Pixel(120, 60); // fog off for it
  EXPECT_TRUE(Near(Pixel(80, 30), 0xFF00FF00)) << std::hex << Pixel(80, 30);   // fog on after it
}

TEST_F(SpriteDrawTest, PointSpritesShowTheWholeTextureSizedByDistance) {
  LookFromFront(10);
  D3DXMatrixTranslation(&cam_, 0, 0, -10);
  IDirect3DTexture9* white = MakeTexture(dev_, 8, 8, [](UINT, UINT) -> uint32_t { return 0xFFFFFFFF; });
  SpriteItem p = ItemAt(0, 0, 0, kSpritePoint, white);
  p.pointSize = 1;  // 120 pixels high x 1 / distance 10: 12 pixels
  SpriteItem q = ItemAt(2.5f, 0, 0, kSpritePointAdditive, white);
  q.pointSize = 1;
  q.colour = 0x80FF0000;
  SpriteItem none = ItemAt(-2.5f, 0, 0, kSpritePoint, nullptr);  // its image did not load
  none.pointSize = 1;
  queue_.Add(p);
  queue_.Add(q);
  queue_.Add(none);
  Frame(0xFF0000FF);
  std::vector<uint32_t> px = ReadBack();
  int white_run = 0;
  for (UINT x = 0; x < width_; ++x)
    if (Near(px[60 * width_ + x], 0xFFFFFFFF)) ++white_run;
  EXPECT_NEAR(white_run, 12, 1);
  // The additive point 2.5 units right of the centre: about 18 pixels at this distance.
  int cx = 80 + int(2.5f / (10 * tanf(0.5235988f)) * 60 + 0.5f);
  EXPECT_TRUE(Near(px[60 * width_ + cx], 0xFF8000FF, 4)) << std::hex << px[60 * width_ + cx];
  // The point without a texture draws nothing (not a plain square).
  int lx = 160 - cx;
  EXPECT_TRUE(Near(px[60 * width_ + lx], 0xFF0000FF)) << std::hex << px[60 * width_ + lx];
  DWORD v = 1;
  dev_->GetRenderState(D3DRS_POINTSPRITEENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev_->GetRenderState(D3DRS_POINTSCALEENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  queue_.Clear();
  white->Release();
}

TEST_F(SpriteDrawTest, SortedItemsDrawFarToNearSoTheNearOneShows) {
  // Depth writes are off during the queue, so the item drawn last covers the others.
  SpriteItem nearItem = ItemAt(0, 0, 0, kSpriteQuad, tex_);
  SpriteItem farItem = ItemAt(0, 0, 5, kSpriteQuad, tex_);
  nearItem.colour = 0xFFFF0000;
  farItem.colour = 0xFF00FF00;
  queue_.Add(nearItem);
  queue_.Add(farItem);
  Frame(0xFF000000);
  EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0x00FF00u);  // in the order added: the far one last
  queue_.Sort();
  Frame(0xFF000000);
  EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0xFF0000u);
}
