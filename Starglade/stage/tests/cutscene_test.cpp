// The intro's wait and orbit and the game-over dive.
#include <fixtures.h>

#include "play_fixtures.h"
#include "stage/cutscenes.h"

using namespace playtest;

namespace {

class CutsceneTest : public tktest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    world_.SetUp();
  }
  void TearDown() override {
    world_.TearDown();
    DeviceTest::TearDown();
  }
  WorldParts world_;
};

TEST_F(CutsceneTest, IntroWaitsForMoreThanThirtyFightersThenOrbits200Frames) {
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  g_StageState.updateHook = StageIntroEvent_Update;
  for (int i = 0; i < 300; ++i) g_StageState.updateHook(dev_);
  EXPECT_EQ(g_StageState.updateHook, StageIntroEvent_Update);  // the count decides, not time
  for (int i = 0; i < 31; ++i) SpawnEnemy(kEnemyZako2, 0, 100, 0, 1, 0);
  g_StageState.updateHook(dev_);
  ASSERT_EQ(g_StageState.updateHook, StageIntroOrbitEvent_Update);
  int frames = 0;
  while (g_StageState.updateHook && frames < 1000) {
    g_StageState.updateHook(dev_);
    ++frames;
  }
  EXPECT_EQ(frames, 200);
  EXPECT_EQ(g_StageState.cutAngle, 0.0f);
}

TEST_F(CutsceneTest, IntroCameraLooksFromBeyondTheSecondNodeTowardTheFirstZako1) {
  AddNode(kEnemyZako3, 0, 0, 0);
  AddNode(kEnemyZako3, 0, 0, 100);  // the second node
  EnemyNode* z1 = AddNode(kEnemyZako1, 0, 0, 40);
  z1->update = nullptr;  // a bare node: the intro only reads it
  D3DXMATRIX before = g_Camera.world;
  StageIntroEvent_Update(dev_);
  EXPECT_NEAR(g_Camera.world._43, 160.0f, 1e-3f);  // p + (p - q)
  EXPECT_NEAR(g_Camera.world._33, -1.5f, 1e-5f);
  // Two nodes in one place give no direction: the camera keeps its pose.
  g_Camera.world = before;
  z1->world._43 = 100.0f;
  StageIntroEvent_Update(dev_);
  EXPECT_EQ(memcmp(&g_Camera.world, &before, sizeof before), 0);
}

TEST_F(CutsceneTest, IntroWithoutEnemiesEndsAtOnce) {
  g_StageState.updateHook = StageIntroEvent_Update;
  g_StageState.updateHook(dev_);
  EXPECT_EQ(g_StageState.updateHook, nullptr);
}

TEST_F(CutsceneTest, GameOverDivesRollsAndBurstsEvery21Frames) {
  g_Player.world = At(0, 600, 0);
  g_Player.energy = 0;
  std::vector<int> bursts;
  for (int frame = 0; frame < 70; ++frame) {
    g_Player.Update();
    int before = CountTasks(DriftExplosionEffect_Step);
    GameOverEvent_Update(dev_);
    if (CountTasks(DriftExplosionEffect_Step) > before) bursts.push_back(frame);
  }
  ASSERT_GE(bursts.size(), 3u);
  EXPECT_EQ(bursts[1] - bursts[0], 21);
  EXPECT_EQ(bursts[2] - bursts[1], 21);
  EXPECT_LT(g_Player.world._32, -0.1f);  // the nose points down
}

}  // namespace
