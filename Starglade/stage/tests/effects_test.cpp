// The effects' lifetimes, what they queue, and SpawnEffect's refusals.
#include "play_fixtures.h"

using namespace playtest;

namespace {

class EffectsTest : public World {
 protected:
  // Runs the list until no task of that step is left; the number of frames.
  int FramesUntilGone(TaskFunc step, int limit = 2000) {
    int frames = 0;
    while (CountTasks(step) > 0 && frames < limit) {
      g_SpriteItems.clear();
      RunTasks();
      ++frames;
    }
    return frames;
  }
};

TEST_F(EffectsTest, PlainSparkFromCounter29EndsAfter102Frames) {
  StartSpark(0, 29, 2, &g_Player, D3DXVECTOR3(0, 0, 50));
  EXPECT_EQ(FramesUntilGone(SparkEffect_Step), 102);
  EXPECT_EQ(CountTasks(HealEffect_Step), 0);
}

TEST_F(EffectsTest, HomingSparkArrivesAndHealsUpToFull) {
  g_Player.energy = 998;
  g_Player.world = At(0, 0, 50);
  StartSpark(1, 129, 0, &g_Player, D3DXVECTOR3(1, 0, 50));  // within 2 when it turns home
  RunTasks();  // counter 129: still drifting
  RunTasks();  // counter 130: homes, and it is close enough to end
  EXPECT_EQ(CountTasks(SparkEffect_Step), 0);
  ASSERT_EQ(CountTasks(HealEffect_Step), 1);
  // The glow lasts 51 frames; the first ran in the spark's last pass (added at the tail).
  EXPECT_EQ(FramesUntilGone(HealEffect_Step), 50);
  EXPECT_EQ(g_Player.energy, 1000);
  g_Player.energy = 500;
  HealEffect* heal = NewTaskRecord<HealEffect>();
  heal->count = 0;
  heal->target = &g_Player;
  SpawnEffect(kEffectHeal, 1, heal);
  FramesUntilGone(HealEffect_Step);
  EXPECT_EQ(g_Player.energy, 506);
}

TEST_F(EffectsTest, ExplosionWalksItsSheetIn167Frames) {
  StartExplosion(1, 2.0f, D3DXVECTOR3(0, 0, 100));
  g_SpriteItems.clear();
  RunTasks();
  ASSERT_EQ(g_SpriteItems.size(), 1u);
  EXPECT_EQ(g_SpriteItems[0].left, 32.0f);  // column 1, row 0
  EXPECT_EQ(g_SpriteItems[0].top, 0.0f);
  EXPECT_EQ(g_SpriteItems[0].mode, kSpriteQuadAdditive);
  int queued = 1;
  int frames = 1;
  while (CountTasks(ExplosionEffect_Step) > 0 && frames < 1000) {
    g_SpriteItems.clear();
    RunTasks();
    queued += static_cast<int>(g_SpriteItems.size());
    ++frames;
  }
  EXPECT_EQ(frames, 167);
  EXPECT_EQ(queued, 167);
}

TEST_F(EffectsTest, CloudFadesWithDistanceAndNeverEnds) {
  struct Case {
    float z;
    int sprites;
    DWORD alpha;
  } cases[] = {{0.5f, 1, 255}, {2500.0f, 1, 177}, {5001.0f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    CloudEffect* cloud = NewTaskRecord<CloudEffect>();
    D3DXVECTOR3 at(0, 0, c.z);
    InitCloudEffect(cloud, 0, &at);
    SpawnEffect(kEffectCloud, 1, cloud);
    g_SpriteItems.clear();
    for (int i = 0; i < 3; ++i) RunTasks();
    EXPECT_EQ(static_cast<int>(g_SpriteItems.size()), 3 * c.sprites);
    if (c.sprites) {
      EXPECT_EQ(g_SpriteItems[0].colour >> 24, c.alpha);
    }
    EXPECT_EQ(CountTasks(CloudEffect_Step), 1);
    g_TaskList->Release(g_TaskList);
    g_TaskList = NewTaskList();
  }
}

TEST_F(EffectsTest, SpriteEffectEndsOnceItsScalePassesTheEnd) {
  static const float kRect[4] = {0, 0, 128, 128};
  StartSpriteEffect(kRect, 0.0f, 0, 0, 0, 56, 50, 5, 5.0f, 1.0f, D3DXVECTOR3(0, 0, 10));
  EXPECT_EQ(FramesUntilGone(SpriteEffect_Step), 42);
  // A ring that ends past its lifetime (start 0.05, end 5, 50 frames) fades to 0 on its last
  // frame instead of flashing back near opaque.
  StartSpriteEffect(kRect, 90.0f, 0, 1, 0, 56, 50, 5, 5.0f, 0.05f, D3DXVECTOR3(0, 0, 10));
  DWORD last = 0xFF;
  while (CountTasks(SpriteEffect_Step) > 0) {
    g_SpriteItems.clear();
    RunTasks();
    last = g_SpriteItems.back().colour >> 24;
  }
  EXPECT_EQ(last, 0u);
}

TEST_F(EffectsTest, WaterColumnAndDriftExplosionLifetimes) {
  WaterColumnEffect* column = NewTaskRecord<WaterColumnEffect>();
  InitWaterColumnEffect(column, 1, 0, 2.0f, 0.0f, 0.5f, nullptr, D3DXVECTOR3(0, 1, 0),
                        D3DXVECTOR3(0, 0, 30));
  SpawnEffect(kEffectWaterColumn, 1, column);
  EXPECT_EQ(FramesUntilGone(WaterColumnEffect_Step), 101);
  DriftExplosionEffect* drift = NewTaskRecord<DriftExplosionEffect>();
  InitDriftExplosionEffect(drift, 0.1f, 3.0f, D3DXVECTOR3(0, 0.01f, 0), D3DXVECTOR3(0, 0, 30));
  SpawnEffect(kEffectDriftExplosion, 1, drift);
  EXPECT_EQ(FramesUntilGone(DriftExplosionEffect_Step), 167);
}

TEST_F(EffectsTest, BadKindOrNoTaskListStartsNothing) {
  ExplosionEffect* e = NewTaskRecord<ExplosionEffect>();
  SpawnEffect(8, 1, e);  // freed, not queued (the sanitizer build checks the free)
  ExplosionEffect kept;
  SpawnEffect(0, 0, &kept);  // not owned: left to its owner
  int tasks = 0;
  for (TaskNode* n = g_TaskList->head->next; n != g_TaskList->tail; n = n->next) ++tasks;
  EXPECT_EQ(tasks, 0);
  TaskList* saved = g_TaskList;
  g_TaskList = nullptr;
  StartExplosion(0, 1.0f, D3DXVECTOR3(0, 0, 0));
  g_TaskList = saved;
  EXPECT_EQ(CountTasks(ExplosionEffect_Step), 0);
}

}  // namespace
