// The bubble salvo against the craft of a loaded stage: one salvo at a time, the scatter burst
// once per salvo, homing that stops for good within range, contact and expiry, and frames
// without an update that freeze it.
#include "boss_fixture.h"
#include "stage/bubble_salvo.h"
#include "stage/craft.h"
#include "stage/effects.h"
#include "toolkit/task_list.h"

namespace bosstest {
namespace {

int CountTasks(TaskFunc step) {
  int n = 0;
  for (TaskNode* t = g_TaskList->head->next; t && t != g_TaskList->tail; t = t->next)
    if (t->fn == step) ++n;
  return n;
}

D3DXMATRIX LaunchAt(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

class Salvo : public BossStage {
 protected:
  void SetUp() override {
    BossStage::SetUp();
    g_StageIndex = 0;
    ASSERT_EQ(InitStage(dev_), 1);
    g_Player.ResetMatrix();  // at the origin, facing +Z
    g_Player.energy = 1000;
  }
  BubbleSalvo salvo_;
};

TEST_F(Salvo, FiresOnlyWhenTheLastSalvoIsGone) {
  salvo_.Fire(LaunchAt(0, 0, 5000));
  EXPECT_EQ(salvo_.liveCount, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(salvo_.ages[i], 1);
  const int explosions = CountTasks(ExplosionEffect_Step);
  salvo_.ages[3] = 0;  // a slot freed by hand: Fire still may not refill it
  salvo_.liveCount = 19;
  salvo_.burstShown = 1;
  salvo_.Fire(LaunchAt(0, 0, 9000));
  EXPECT_EQ(salvo_.ages[3], 0);
  EXPECT_EQ(salvo_.liveCount, 19);
  EXPECT_EQ(salvo_.burstShown, 1);
  EXPECT_EQ(CountTasks(ExplosionEffect_Step), explosions);
}

TEST_F(Salvo, ScattersOnceThenLivesThreeHundredFiftyUpdates) {
  salvo_.Fire(LaunchAt(0, 0, 5000));
  for (int i = 0; i < 19; ++i) salvo_.Update(&g_Player, 40.0f);
  const int sprites = CountTasks(SpriteEffect_Step);
  salvo_.Update(&g_Player, 40.0f);  // every bubble reaches age 20 here
  EXPECT_EQ(CountTasks(SpriteEffect_Step), sprites + 1);
  EXPECT_EQ(salvo_.burstShown, 1);
  // Twenty different headings from the same spot.
  int distinct = 0;
  for (int i = 1; i < 20; ++i)
    if (salvo_.bubbles[i]._31 != salvo_.bubbles[0]._31) ++distinct;
  EXPECT_GE(distinct, 18);
  int updates = 20;
  while (salvo_.liveCount > 0 && updates < 1000) {
    salvo_.Update(&g_Player, 40.0f);
    ++updates;
  }
  EXPECT_EQ(updates, 350);
  EXPECT_EQ(g_Player.energy, 1000);  // far away: never touched
}

TEST_F(Salvo, ContactCostsThreeAndFreesTheSlot) {
  // Launched from within the craft's reach, straight away from it: contact in the first update.
  salvo_.Fire(LaunchAt(0, 0, 0.5f));
  salvo_.Update(&g_Player, 40.0f);
  EXPECT_EQ(g_Player.energy, 1000 - 20 * 3);
  EXPECT_EQ(g_Player.hitTimer, 1);
  EXPECT_EQ(salvo_.liveCount, 0);
  for (int age : salvo_.ages) EXPECT_EQ(age, 0);
}

TEST_F(Salvo, HomingStopsForGoodWithinRange) {
  salvo_.Fire(LaunchAt(0, 0, 300));
  for (int i = 0; i < 31; ++i) salvo_.Update(&g_Player, 40.0f);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(salvo_.homing[i], 1);
  // A range larger than the whole field: from age 31 on nothing homes again, ever.
  salvo_.Update(&g_Player, 100000.0f);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(salvo_.homing[i], 0);
  salvo_.Update(&g_Player, 0.0f);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(salvo_.homing[i], 0);
}

TEST_F(Salvo, NotUpdatedMeansFrozen) {
  salvo_.Fire(LaunchAt(0, 0, 300));
  salvo_.Update(&g_Player, 40.0f);
  const BubbleSalvo before = salvo_;
  for (int i = 0; i < 5; ++i) salvo_.Fire(LaunchAt(0, 0, 900));
  EXPECT_EQ(memcmp(&before, &salvo_, sizeof salvo_), 0);
}

}  // namespace
}  // namespace bosstest
