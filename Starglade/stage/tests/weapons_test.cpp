// The shot pool (cool-down, slots, flight, hit tests) and the homing missiles (lock-on window,
// launch, drift, hits, ends), and both against a target with a mesh.
#include <fixtures.h>

#include "play_fixtures.h"

using namespace playtest;

namespace {

class ShotTest : public World {};

TEST_F(ShotTest, HeldTriggerFiresEverySixUpdates) {
  ShotPool pool;
  D3DXMATRIX m = At(0, 0, 0);
  std::vector<int> fired;
  for (int frame = 0; frame < 30; ++frame) {
    int before = pool.count;
    pool.Fire(&m, 14);
    if (pool.count > before) fired.push_back(frame);
    pool.Update();
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 6, 12, 18, 24}));
}

TEST_F(ShotTest, FullPoolDropsRequestsAndReusesTheLowestFreeSlot) {
  ShotPool pool;
  D3DXMATRIX m = At(0, 0, 0);
  for (int i = 0; i < 50; ++i) {
    pool.cooldown = 0;
    pool.Fire(&m, 14);
  }
  ASSERT_EQ(pool.count, 50);
  pool.cooldown = 0;
  pool.Fire(&m, 14);
  EXPECT_EQ(pool.count, 50);
  EXPECT_EQ(pool.cooldown, 0);
  pool.Update();
  pool.active[7] = 0;  // as a hit frees it
  pool.age[7] = 0;
  pool.count -= 1;
  pool.Fire(&m, 24);
  EXPECT_TRUE(pool.active[7]);
  EXPECT_EQ(pool.kind[7], 24);
}

TEST_F(ShotTest, GunShotFliesItsCourseThenFrees) {
  ShotPool pool;
  D3DXMATRIX m = At(0, 0, 0);
  pool.Fire(&m, 14);
  EXPECT_FALSE(pool.HitTestSphere(D3DXVECTOR3(0, 0, 2), 5.0f));  // not yet moved: no hits
  pool.Update();
  EXPECT_FLOAT_EQ(pool.matrix[0]._43, 6.5f);
  for (int i = 1; i < 100; ++i) pool.Update();
  EXPECT_TRUE(pool.active[0]);
  pool.Update();  // the 101st
  EXPECT_FALSE(pool.active[0]);
  EXPECT_EQ(pool.count, 0);
  EXPECT_NEAR(pool.matrix[0]._43, 456.5f, 1e-3f);
  EXPECT_FALSE(pool.HitTestSphere(D3DXVECTOR3(0, 0, 456.5f), 5.0f));
}

TEST_F(ShotTest, SphereHitMarginAndOneShotPerCall) {
  struct Case {
    float distance;
    BOOL hit;
  } cases[] = {{3.5f, 1}, {3.7f, 0}};
  for (const Case& c : cases) {
    ShotPool pool;
    D3DXMATRIX m = At(0, 0, -6.5f);
    pool.Fire(&m, 14);
    pool.Update();  // at the origin
    EXPECT_EQ(pool.HitTestSphere(D3DXVECTOR3(c.distance, 0, 0), 3.0f), c.hit) << c.distance;
    EXPECT_EQ(pool.HitTestSphere(D3DXVECTOR3(c.distance, 0, 0), 3.0f), 0);
  }
}

TEST_F(ShotTest, EnemyShotsLeaveWithinADegreeAndSpin) {
  ShotPool pool;
  D3DXMATRIX m = At(0, 0, 0);
  for (int i = 0; i < 20; ++i) {
    pool.cooldown = 0;
    pool.Fire(&m, 30);
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_GT(pool.matrix[i]._33, cosf(1.5f * kDegToRad));
    EXPECT_NEAR(pool.matrix[i]._43, 2.0f, 1e-5f);
  }
}

TEST_F(ShotTest, ShotsAreQueuedOnlyInView) {
  ShotPool pool;
  D3DXMATRIX ahead = At(0, 0, 50), behind = At(0, 0, -50);
  D3DXMatrixRotationY(&behind, 180.0f * kDegToRad);
  behind._43 = -50.0f;
  pool.Fire(&ahead, 14);
  pool.cooldown = 0;
  pool.Fire(&behind, 14);
  pool.Update();
  ASSERT_EQ(g_SpriteItems.size(), 1u);
  EXPECT_EQ(g_SpriteItems[0].mode, kSpriteQuad);
  EXPECT_NEAR(g_SpriteItems[0].world._43, 56.5f, 1e-3f);
}

class MissileTest : public World {
 protected:
  void Salvo(EnemyNode* first) {
    g_PlayerMissiles.CollectTargets(first);
    D3DXMATRIX craft = At(0, 0, 0);
    for (int i = 0; i < kMissileSlots; ++i)
      g_PlayerMissiles.Launch(&craft, g_PlayerMissiles.targets[i], i, 0.6f);
  }
};

TEST_F(MissileTest, LockWindowBounds) {
  // The camera looks along +Z from the origin: screen (320, 240) straight ahead.
  struct Case {
    float x, y, z;
    int hp;
    bool locked;
  } cases[] = {
      {0, 0, 100, 100, true},    {0, 0, 499, 100, true},    {0, 0, 501, 100, false},
      {0, 0, -100, 100, false},  {0, 0, 100, 0, false},     {40, 0, 100, 100, false},
      {0, 30, 100, 100, false},  {20, -15, 100, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " hp " << c.hp);
    g_EnemyList->Clear(g_EnemyList);
    AddNode(9, c.x, c.y, c.z, c.hp);
    g_PlayerMissiles.CollectTargets(g_EnemyList->head->next);
    EXPECT_EQ(g_PlayerMissiles.lockCount, c.locked ? 8 : 0);
  }
}

TEST_F(MissileTest, TargetsRepeatInListOrder) {
  EnemyNode* t1 = AddNode(9, 0, 0, 100);
  AddNode(9, 0, 0, 900);  // too deep
  EnemyNode* t2 = AddNode(9, 5, 0, 100);
  EnemyNode* t3 = AddNode(9, -5, 0, 100);
  g_PlayerMissiles.CollectTargets(g_EnemyList->head->next);
  EnemyNode* expected[8] = {t1, t2, t3, t1, t2, t3, t1, t2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_PlayerMissiles.targets[i], expected[i]) << i;
  g_PlayerMissiles.CollectTargets(nullptr);
  EXPECT_EQ(g_PlayerMissiles.lockCount, 0);
}

TEST_F(MissileTest, DriftMovesForwardAtCraftSpeedPlusATenth) {
  EnemyNode* t = AddNode(9, 0, 0, 400);
  Salvo(t);
  EXPECT_EQ(g_PlayerMissiles.inFlight, 8);
  D3DXVECTOR3 start(g_PlayerMissiles.slots[2].world._41, g_PlayerMissiles.slots[2].world._42,
                    g_PlayerMissiles.slots[2].world._43);
  EXPECT_EQ(start, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  for (int i = 0; i < 10; ++i) g_PlayerMissiles.Update();
  const MissileSlot& m = g_PlayerMissiles.slots[2];
  EXPECT_NEAR(m.world._43, 7.0f, 1e-4f);
  float side = hypotf(m.world._41 - 1.0f, m.world._42);
  EXPECT_NEAR(side, 0.5f, 1e-4f);
}

TEST_F(MissileTest, FirstHitKillsAndEndsTheRestOnlyBelowZero) {
  for (int hp : {400, 450}) {
    SCOPED_TRACE(hp);
    g_EnemyList->Clear(g_EnemyList);
    g_PlayerMissiles.Reset();
    EnemyNode* t = AddNode(9, 0, 0, 60, hp, 3.0f);
    Salvo(t);
    int hits = 0;
    for (int step = 0; step < 400 && g_PlayerMissiles.inFlight > 0; ++step) {
      int before = t->hp;
      g_PlayerMissiles.Update();
      hits += (before - t->hp) / 450;
      // Once the target is below 0 every missile still flying at it ends in that step.
      if (t->hp < 0) {
        EXPECT_EQ(g_PlayerMissiles.inFlight, 0);
      }
    }
    if (hp == 400) {
      EXPECT_EQ(hits, 1);
      EXPECT_EQ(t->hp, -50);
    } else {
      EXPECT_GE(hits, 2);  // at 0 a ZAKO2 or a carrier still lives: the others come on
    }
  }
}

TEST_F(MissileTest, OutOfReachMissileEndsAfter401Steps) {
  EnemyNode* t = AddNode(9, 0, 0, 100, 100, 0.5f);
  Salvo(t);
  // Keep the target running away so that no missile reaches it.
  int steps = 0;
  while (g_PlayerMissiles.slots[0].active && steps < 1000) {
    t->world._43 += 50.0f;
    g_PlayerMissiles.Update();
    ++steps;
  }
  EXPECT_EQ(t->hp, 100);
  // age 60 may jump by up to 19: the life ends between step 382 and 401.
  EXPECT_LE(steps, 401);
  EXPECT_GE(steps, 382);
  while (g_PlayerMissiles.inFlight && steps < 1000) {
    g_PlayerMissiles.Update();
    ++steps;
  }
  EXPECT_EQ(g_PlayerMissiles.inFlight, 0);
}

TEST_F(MissileTest, HitBurstsInFireworks) {
  EnemyNode* t = AddNode(9, 0, 0, 60, 1000, 3.0f);
  Salvo(t);
  for (int step = 0; step < 400 && t->hp == 1000; ++step) g_PlayerMissiles.Update();
  ASSERT_LT(t->hp, 1000);
  int bursts = (1000 - t->hp) / 450;
  EXPECT_EQ(CountTasks(ExplosionEffect_Step), bursts);
  EXPECT_EQ(CountTasks(SpriteEffect_Step), 4 * bursts);  // one firework and three small ones
}

// A target with a mesh (a cube of side 2 on the offscreen device): a shot or a missile inside
// its sphere must also fly at the mesh.
class MeshTargetTest : public tktest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    world_.SetUp();
    const std::string path = dir_.Write("cube.x", tktest::XCube({1, 1, 1, 1, ""}));
    ASSERT_TRUE(cube_.Load(dev_, path.c_str()));
  }
  void TearDown() override {
    cube_.Free();
    world_.TearDown();
    DeviceTest::TearDown();
  }
  WorldParts world_;
  CXMesh cube_;
};

TEST_F(MeshTargetTest, ShotInsideTheSphereMustAlsoMeetALargeTargetsMesh) {
  // The shot stands at the origin flying along +Z; the target's sphere (radius 15) holds it.
  struct Case {
    const char* what;
    BYTE kind;
    bool mesh;
    float x;
    BOOL hit;
  } const cases[] = {
      {"carrier, shot at its mesh", kEnemyFlyingBase, true, 0, 1},
      {"carrier, shot past its mesh", kEnemyFlyingBase, true, 6, 0},
      {"carrier without a mesh, the same shot", kEnemyFlyingBase, false, 6, 1},
      {"boss part, shot past its mesh", kEnemyBossPart, true, 6, 0},
      {"fighter: its sphere alone counts", kEnemyZako2, true, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_EnemyList->Clear(g_EnemyList);
    EnemyNode* target = AddNode(c.kind, c.x, 0, 10, 100, 15.0f);
    target->model = c.mesh ? &cube_ : nullptr;
    ShotPool pool;
    D3DXMATRIX m = At(0, 0, -6.5f);
    pool.Fire(&m, 14);
    pool.Update();
    EXPECT_EQ(pool.HitTestNode(target), c.hit);
    EXPECT_EQ(pool.count, c.hit ? 0 : 1);
  }
}

TEST_F(MeshTargetTest, MissileInsideTheSphereMustAlsoMeetItsTargetsMesh) {
  // Slot 2 starts at (1, 0, 0) and drifts straight along +Z for its first 40 steps; the
  // target's sphere (radius 8) lies across its course.
  struct Case {
    const char* what;
    bool mesh;
    float x;
    bool hit;
  } const cases[] = {
      {"flying at the mesh", true, 1, true},
      {"flying past the mesh", true, 7, false},
      {"flying past a target without a mesh", false, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_EnemyList->Clear(g_EnemyList);
    g_PlayerMissiles.Reset();
    EnemyNode* target = AddNode(kEnemyFlyingBase, c.x, 0, 12, 1000, 8.0f);
    target->model = c.mesh ? &cube_ : nullptr;
    D3DXMATRIX craft = At(0, 0, 0);
    g_PlayerMissiles.Launch(&craft, target, 2, 0.6f);
    for (int step = 0; step < 30 && target->hp == 1000; ++step) g_PlayerMissiles.Update();
    EXPECT_EQ(target->hp, c.hit ? 1000 - 450 : 1000);
  }
}

}  // namespace
