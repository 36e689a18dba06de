// A headless frame of the demo data: the first boss's model tree posed as in its fight, drawn
// with its outline hull over the sky dome, presented and saved by the test driver as a PNG
// (copied to toolkit-boss1.png in the build folder for people to look at).
#include <cstdlib>
#include <filesystem>

#include "fixtures.h"
#include "testsupport/temp_folder.h"
#include "toolkit/toolkit.h"

using namespace tktest;

namespace {

// The test driver reads its settings once, on first use: they are set before main runs.
std::string g_shots;
const bool g_driverSet = [] {
  g_shots = (testsupport::ProcessFolder() / "shots").string();
  setenv("STARGLADE_SHOTS", g_shots.c_str(), 1);
  setenv("STARGLADE_SHOT_EVERY", "1", 1);
  return true;
}();

class PictureTest : public DeviceTest {
 protected:
  void SetUp() override {
    width_ = 640;
    height_ = 480;
    DeviceTest::SetUp();
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(cwd_);
    DeviceTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(g_shots, ec);
  }
  char cwd_[4096] = {};
};

}  // namespace

TEST_F(PictureTest, BossTreeWithItsOutlineOverTheSky) {
  ASSERT_TRUE(g_driverSet);
  const std::string run = std::string(STARGLADE_BINARY_DIR) + "/run";
  ASSERT_TRUE(SetCurrentDirectoryA(run.c_str())) << run;
  PlainState();

  CXMesh sky;  // loaded from its folder, where its texture lies
  ASSERT_TRUE(SetCurrentDirectoryA("DATA/xfile"));
  ASSERT_EQ(sky.Load(dev_, "s.x"), 1);
  SetCurrentDirectoryA(run.c_str());
  CObject3D dome;
  dome.mesh = &sky;
  dome.Scale(20000, 20000, 20000);
  dome.Translate(0, -1500, 0);

  ASSERT_TRUE(SetCurrentDirectoryA("DATA/MDF/BOSS1"));
  TreeData* boss = NewTreeData(dev_);
  boss->Load(boss, "scrap.mdf", dev_, 1);
  SetCurrentDirectoryA(run.c_str());
  ASSERT_NE(boss->root->firstChild, nullptr) << "scrap.mdf has no parts";
  boss->root->meshLoaded = 0;
  boss->SelectNodeByName(boss, &boss->root, "kara.x");
  TreeNode* body = boss->current;
  ASSERT_STREQ(body->name, "kara.x");
  boss->SelectNodeByName(boss, &boss->root, "Taihou.x");
  boss->current->meshLoaded = 0;
  // The fight's pose: at (0, 600, 2000) facing -Z, the body at 50 times its size.
  D3DXMATRIX turn, place, scale;
  D3DXMatrixRotationY(&turn, D3DX_PI);
  D3DXMatrixTranslation(&place, 0, 600, 2000);
  D3DXMatrixMultiply(&turn, &turn, &place);
  D3DXMatrixMultiply(&boss->root->local, &turn, &boss->root->local);
  D3DXMatrixScaling(&scale, 50, 50, 50);
  D3DXMatrixMultiply(&body->local, &scale, &body->local);
  for (int pass = 0; pass < 8; ++pass) boss->UpdateMatrices(&boss->root);  // every level caught up

  // A camera in front of it, a little above, turned toward it with the turn-toward helper.
  D3DXMATRIX eye, look;
  D3DXMatrixTranslation(&eye, 60, 680, 1640);
  float c = 0;
  BuildTurnTowardRotation(&look, &eye, D3DXVECTOR3(0, 620, 2000), 360, &c);
  CCamera& cam = g_Camera;
  D3DXMatrixMultiply(&cam.world, &look, &eye);

  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  cam.ApplyView(dev_);
  cam.ApplyProjection(dev_);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dome.SetWorldTransform(dev_);
  dome.Draw(dev_);
  boss->DrawOutlined(&boss->root, dev_, 1.03f, FALSE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->EndScene();

  std::vector<uint32_t> px = ReadBack();
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  // The sky fills the corners; the outline shows as pure black around the parts; the parts
  // themselves are drawn unlit with their textures.
  size_t black = 0, skyPixels = 0;
  for (uint32_t p : px) {
    if ((p & 0xFFFFFF) == 0) ++black;
    else ++skyPixels;
  }
  EXPECT_NE(px[0] & 0xFFFFFF, 0u);
  EXPECT_NE(px[639] & 0xFFFFFF, 0u);
  EXPECT_GT(black, 500u) << "no outline hull";
  EXPECT_GT(skyPixels, px.size() / 2);

  std::string shot = g_shots + "/frame-000001.png";
  ASSERT_TRUE(std::filesystem::exists(shot)) << shot;
  std::error_code ec;
  std::filesystem::copy_file(shot, std::string(STARGLADE_BINARY_DIR) + "/toolkit-boss1.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << ec.message();
  boss->Release(boss);
}
