// Drawing on the offscreen device: the ZAKO1's fuse glow, the carrier's hit flash, the craft's
// wing ribbons and the lock-on symbols.
#include <fixtures.h>

#include "play_fixtures.h"
#include "toolkit/texture_manager.h"

using namespace playtest;

namespace {

class PlayDrawTest : public tktest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    world_.SetUp();
    PlainState();
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The game's camera at (0, 0, -10) looking along +Z, with the frustum that goes with it.
    PlaceCamera(At(0, 0, -10));
    LookFromFront(10.0f);
  }
  void TearDown() override {
    mesh_.Free();
    world_.TearDown();
    DeviceTest::TearDown();
  }
  void LoadCube(float r, float g, float b) {
    std::string path = dir_.Write("cube.x", tktest::XCube({r, g, b, 1.0f, ""}));
    ASSERT_TRUE(mesh_.Load(dev_, path.c_str()));
  }
  uint32_t Centre() { return Pixel(width_ / 2, height_ / 2); }
  void Frame(EnemyNode* n) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    n->draw(n, dev_);
    dev_->EndScene();
  }
  WorldParts world_;
  CXMesh mesh_;
};

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

TEST_F(PlayDrawTest, Zako1GlowsRedWhileItsFuseBurns) {
  LoadCube(0.0f, 0.0f, 1.0f);
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  EnemyNode* leader = Nodes()[4];
  leader->model = &mesh_;
  Zako1Formation* r = static_cast<Zako1Formation*>(leader->extra);
  r->armMesh = nullptr;
  Frame(leader);
  uint32_t calm = Centre();
  EXPECT_LT(Red(calm), 40);
  r->fuse = 5;
  Frame(leader);
  uint32_t burning = Centre();
  EXPECT_GT(Red(burning), 200);
  // Out of view it draws nothing.
  leader->world = At(0, 0, -500);
  Frame(leader);
  EXPECT_EQ(Centre() & 0xFFFFFF, 0u);
}

TEST_F(PlayDrawTest, CarrierFlashesBlackInTheFrameItIsHit) {
  LoadCube(1.0f, 1.0f, 1.0f);
  SpawnEnemy(kEnemyFlyingBase, 0, 0, 0, 1, 0);
  EnemyNode* n = Nodes()[0];
  n->model = &mesh_;
  static_cast<FlyingBaseRecord*>(n->extra)->propMesh = nullptr;
  PlaceCamera(At(0, 0, -60));
  LookFromFront(60.0f);
  Frame(n);
  EXPECT_GT(Blue(Centre()), 20);
  n->hp -= 100;
  Frame(n);
  EXPECT_EQ(Centre() & 0xFFFFFF, 0u);
  Frame(n);  // the next frame without a hit: its own colours again
  EXPECT_GT(Blue(Centre()), 20);
}

TEST_F(PlayDrawTest, WingRibbonsFollowTheTrail) {
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The camera 12 above the craft, looking straight down on its path.
  D3DXMATRIX down;
  D3DXMatrixRotationX(&down, 90.0f * kDegToRad);
  down._42 = 12.0f;
  D3DXMATRIX view;
  D3DXMatrixInverse(&view, nullptr, &down);
  dev_->SetTransform(D3DTS_VIEW, &view);
  g_Player.Reset();
  g_Player.world = At(0, 0, -10);
  for (D3DXMATRIX& m : g_Player.trail) m = g_Player.world;
  auto draw = [&]() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    g_Player.DrawWingTrails(dev_);
    dev_->EndScene();
    int lit = 0;
    for (uint32_t p : ReadBack()) lit += (p & 0xFFFFFF) != 0;
    return lit;
  };
  EXPECT_EQ(draw(), 0);  // all trail entries equal: zero-length ribbons
  g_Player.speed = 2.3f;
  for (int i = 0; i < 29; ++i) {
    D3DXMATRIX step;
    D3DXMatrixTranslation(&step, 0, 0, 0.7f);
    g_Player.world = step * g_Player.world;
    for (int k = kCraftTrail - 1; k > 0; --k) g_Player.trail[k] = g_Player.trail[k - 1];
    g_Player.trail[0] = g_Player.world;
  }
  EXPECT_GT(draw(), 50);
  // Left as the Part says: ordinary blending and depth writes again.
  DWORD blend = 0, zwrite = 0;
  dev_->GetRenderState(D3DRS_DESTBLEND, &blend);
  dev_->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
  EXPECT_EQ(blend, DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(zwrite, DWORD(TRUE));
}

TEST_F(PlayDrawTest, LockSymbolsYellowForLockedRedForTargeted) {
  // A store whose id 22 is a plain white 16 x 16 image (the symbol is drawn at half size).
  for (int id = 0; id <= 22; ++id) {
    std::string name = dir_.path() + "/t" + std::to_string(id) + ".bmp";
    dir_.Write("t" + std::to_string(id) + ".bmp",
               tktest::Bmp(16, 16, std::vector<uint32_t>(256, 0xFFFFFF)));
    g_TextureManager.StoreTexture(dev_, name.c_str());
  }
  ASSERT_EQ(g_TextureManager.Count(), 23);
  EnemyNode* locked = AddNode(9, 0, 0, 100);
  EnemyNode* targeted = AddNode(9, 0, 0, 100);
  locked->screen = D3DXVECTOR3(40, 40, 100);
  targeted->screen = D3DXVECTOR3(120, 80, 100);
  g_PlayerMissiles.targets[0] = locked;
  g_PlayerMissiles.targets[1] = targeted;
  g_PlayerMissiles.slots[3].target = targeted;
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev_, &sprite), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  sprite->Begin();
  g_PlayerMissiles.DrawLockMarkers(sprite);
  sprite->End();
  dev_->EndScene();
  // Top-left corner at screen - 8, 8 pixels square.
  EXPECT_TRUE(tktest::Near(Pixel(36, 36), 0xFFFFFF00, 8)) << std::hex << Pixel(36, 36);
  EXPECT_TRUE(tktest::Near(Pixel(116, 76), 0xFFFF0000, 8)) << std::hex << Pixel(116, 76);
  EXPECT_EQ(Pixel(20, 20) & 0xFFFFFF, 0u);
  // A target behind the camera, or one already dead, shows nothing.
  locked->screen.z = -5.0f;
  targeted->hp = 0;
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  sprite->Begin();
  g_PlayerMissiles.DrawLockMarkers(sprite);
  sprite->End();
  dev_->EndScene();
  EXPECT_EQ(Pixel(36, 36) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(116, 76) & 0xFFFFFF, 0u);
  sprite->Release();
  g_TextureManager.ReleaseAllTextures();
}

}  // namespace
