// The enemy list (hits, removal, points, clearing) and the behaviour and death of each kind.
#include <math.h>

#include "play_fixtures.h"

using namespace playtest;

namespace {

// Adds nothing to World, whose SetUp gives each test a new enemy list and a reset player, shots
// and missiles, so no test sees another's nodes.
class EnemyTest : public World {};

// Reads the matrix as sixteen floats in a row starting at _11, so one NaN or infinity in any
// element is enough to fail.
bool Finite(const D3DXMATRIX& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite((&m._11)[i])) return false;
  return true;
}

TEST_F(EnemyTest, EmptyListDoesNothing) {
  EXPECT_EQ(UpdateEnemies(), 0);
  g_EnemyList->DrawAll(g_EnemyList->head, nullptr);
  EXPECT_EQ(g_EnemyList->total, 0);
}

TEST_F(EnemyTest, PointsPerRemovedKind) {
  struct Case {
    BYTE kind;
    int fuse;  // ZAKO1 only
    // Points UpdateEnemies returns for the pass that removes the node. For ZAKO1 they depend on
    // the fuse: at 5 it still pays 10, at 30 it pays nothing.
    int points;
  } cases[] = {{kEnemyZako3, 0, 20}, {9, 0, 200}, {kEnemyZako1, 30, 0}, {kEnemyZako1, 5, 10},
               {kEnemyZako2, 0, 20}, {kEnemyFlyingBase, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EnemyNode* n = AddNode(c.kind, 0, 0, 500);
    if (c.kind == kEnemyZako1) {
      // The zeroed record leaves the formation without wings, so only the fuse matters. ownsExtra
      // hands it to the node, which is why the test never frees it.
      Zako1Formation* r = static_cast<Zako1Formation*>(calloc(1, sizeof(Zako1Formation)));
      r->fuse = c.fuse;
      n->extra = r;
      n->ownsExtra = 1;
    }
    if (c.kind == kEnemyZako2 || c.kind == kEnemyFlyingBase) {
      n->extra = calloc(1, c.kind == kEnemyZako2 ? sizeof(Zako2Record) : sizeof(FlyingBaseRecord));
      n->ownsExtra = 1;
    }
    // Whatever its own step does, a node marked dead goes in this pass.
    n->update = [](EnemyNode* node, CPlayerCraft*) { node->dead = 1; };
    EXPECT_EQ(UpdateEnemies(), c.points);
    EXPECT_TRUE(Nodes().empty());
    EXPECT_EQ(g_EnemyList->total, 0);
    // A kind of 4 or more, here the 9, looks at entry 0 instead of being used as an index.
    EXPECT_EQ(g_EnemyList->kindCount[c.kind < 4 ? c.kind : 0], 0);
  }
}

TEST_F(EnemyTest, OneShotHitPerNodePerFrame) {
  // With 1000 hp the node outlives both hits of 100, so each pass can be read from what is left:
  // 900, then 800.
  EnemyNode* n = AddNode(9, 0, 0, 0, 1000, 3.0f);
  D3DXMATRIX a = At(0, 0, -6.5f), b = At(0.5f, 0, -6.5f);
  g_PlayerShots.Fire(&a, 14);
  // Zeroed so that the second Fire is not held back and both shots exist in the same frame.
  g_PlayerShots.cooldown = 0;
  g_PlayerShots.Fire(&b, 14);
  g_PlayerShots.Update();  // both now inside the node's sphere
  ASSERT_EQ(g_PlayerShots.count, 2);
  UpdateEnemies();
  EXPECT_EQ(n->hp, 900);
  EXPECT_EQ(g_PlayerShots.count, 1);
  UpdateEnemies();  // the other shot hits on the next pass
  EXPECT_EQ(n->hp, 800);
  EXPECT_EQ(g_PlayerShots.count, 0);
}

TEST_F(EnemyTest, LastNodeRemovedThenAppendAfterItsPredecessor) {
  EnemyNode* a = AddNode(9, 0, 0, 100);
  EnemyNode* b = AddNode(9, 0, 0, 200);
  b->update = [](EnemyNode* node, CPlayerCraft*) { node->dead = 1; };
  UpdateEnemies();
  EXPECT_EQ(a->next, nullptr);
  // Shows that removing the last node also moved the place where the list appends. If that still
  // were b, c would hang off a removed node and a->next would stay null.
  EnemyNode* c = AddNode(9, 0, 0, 300);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(g_EnemyList->total, 2);
}

TEST_F(EnemyTest, NodeAddedDuringAPassStepsInThatPass) {
  // Static because a lambda used as a plain function pointer cannot capture a local. It keeps its
  // value if the test is repeated, hence the reset below.
  static int steps;
  steps = 0;
  EnemyNode* spawner = AddNode(9, 0, 0, 100);
  spawner->update = [](EnemyNode* node, CPlayerCraft*) {
    // The hp doubles as a one-time flag: 100 becomes 99 at the first step, so the spawner adds a
    // single node.
    if (node->hp == 100) {
      node->hp = 99;
      EnemyNode* late = AddNode(9, 0, 0, 200);
      late->update = [](EnemyNode*, CPlayerCraft*) { ++steps; };
    }
  };
  UpdateEnemies();
  EXPECT_EQ(steps, 1);
}

TEST_F(EnemyTest, RemovedNodeIsForgottenByTheWeapons) {
  EnemyNode* n = AddNode(9, 0, 0, 100, 100, 3.0f);
  g_PlayerMissiles.CollectTargets(g_EnemyList->head->next);
  ASSERT_EQ(g_PlayerMissiles.targets[0], n);
  D3DXMATRIX craft = At(0, 0, 0);
  // The missile now holds its own pointer to n besides the one in targets, so the removal has two
  // places to clear.
  g_PlayerMissiles.Launch(&craft, n, 0, 0.6f);
  n->update = [](EnemyNode* node, CPlayerCraft*) { node->dead = 1; };
  UpdateEnemies();
  for (EnemyNode* t : g_PlayerMissiles.targets) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(g_PlayerMissiles.slots[0].target, nullptr);
  // Without its target the missile ends at its first homing step, without touching anything.
  for (int i = 0; i < 41; ++i) g_PlayerMissiles.Update();
  EXPECT_FALSE(g_PlayerMissiles.slots[0].active);
  EXPECT_EQ(g_PlayerMissiles.inFlight, 0);
}

TEST_F(EnemyTest, ClearFreesFormationRecordsOfRemovedNodes) {
  // A player this far off does not light the formation's fuse, so the only loss is the one the
  // test causes.
  g_Player.world = At(0, 0, -5000);
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  // Shoot the outer left wingman (node 3): it goes, its record stays for the others.
  Nodes()[3]->hp = 0;
  UpdateEnemies();
  EXPECT_EQ(Nodes().size(), 4u);
  EXPECT_EQ(g_EnemyList->retiredCount, 1);
  g_EnemyList->Clear(g_EnemyList);
  EXPECT_EQ(g_EnemyList->retiredCount, 0);
  EXPECT_TRUE(Nodes().empty());
  // The counts have to fall with the nodes, because the carrier decides by kindCount whether it
  // may launch another fighter.
  for (int k : g_EnemyList->kindCount) EXPECT_EQ(k, 0);
}

// ZAKO1.

TEST_F(EnemyTest, InnerWingmanTakesItsOuterWingmanWithIt) {
  g_Player.world = At(0, 0, -5000);
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  // The leader comes last: 0 inner right, 1 outer right, 2 inner left, 3 outer left, 4 leader.
  // After the update the pointers to removed nodes may only be compared or ignored, not followed.
  std::vector<EnemyNode*> n = Nodes();
  n[0]->hp = 0;  // inner right
  int score = UpdateEnemies();
  std::vector<EnemyNode*> left = Nodes();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], n[2]);
  EXPECT_EQ(left[1], n[3]);
  EXPECT_EQ(left[2], n[4]);
  // The outer wingman stands behind the inner one in the list, so both go in the same pass: 2 x
  // 10.
  EXPECT_EQ(score, 20);
  Zako1Formation* leader = static_cast<Zako1Formation*>(n[4]->extra);
  EXPECT_EQ(leader->wings[0], nullptr);
}

TEST_F(EnemyTest, LeaderShotDownBreaksTheFormationForPoints) {
  g_Player.world = At(0, 0, -5000);
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  Nodes()[4]->hp = 0;
  // The leader is the last node, so its wingmen have already stepped when it goes and react only
  // in the next pass: 10 now, 4 x 10 then.
  EXPECT_EQ(UpdateEnemies(), 10);  // the leader
  EXPECT_EQ(Nodes().size(), 4u);
  EXPECT_EQ(UpdateEnemies(), 40);  // its wingmen, on their next step
  EXPECT_TRUE(Nodes().empty());
}

TEST_F(EnemyTest, FuseBurnsThirtyStepsThenTheFormationBlowsUpForNothing) {
  // Player 45 ahead of the leader's nose: fuse lit, no blast reach (2 + 2 + 16 = 20).
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  g_Player.world = At(0, 0, 45);
  EnemyNode* leader = Nodes()[4];
  Zako1Formation* r = static_cast<Zako1Formation*>(leader->extra);
  int steps = 0, score = 0;
  // The leader stays at the back of the list until it is removed, and testing that first keeps the
  // body from reading a removed node. The limit of 100 ends the loop if the blast never comes.
  while (!Nodes().empty() && Nodes().back() == leader && steps < 100) {
    // The player is moved along to keep the gap at 45. Left standing, it would be within the reach
    // of 20 after 25 steps of 1.0, before the fuse is through.
    g_Player.world = At(leader->world._41, leader->world._42, leader->world._43 + 45);
    score += UpdateEnemies();
    ++steps;
    if (steps == 1) {
      EXPECT_EQ(r->fuse, 2);
    }
  }
  EXPECT_EQ(steps, 30);  // lit in step 1, blast in step 30
  EXPECT_EQ(g_Player.energy, 1000);
  while (!Nodes().empty() && steps < 100) {
    score += UpdateEnemies();
    ++steps;
  }
  EXPECT_EQ(score, 0);
  EXPECT_GE(CountTasks(ExplosionEffect_Step), 5);
}

TEST_F(EnemyTest, Zako1WithinReachBlowsUpAtOnceAndHurts) {
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  // At 10 the player is already inside the blast reach of 20, so no fuse has to burn first.
  g_Player.world = At(0, 0, 10);
  UpdateEnemies();
  EXPECT_EQ(g_Player.hitTimer, 1);
  EXPECT_LE(g_Player.energy, 1000 - 50);
}

TEST_F(EnemyTest, FarLeaderCirclesOrLevels) {
  g_Player.world = At(0, 0, -5000);
  SpawnEnemy(kEnemyZako1, 0, 0, 0, 1, 0);
  EnemyNode* leader = Nodes()[4];
  UpdateEnemies();
  // Upright: a 0.8-degree turn about its y axis, then 1.0 forward.
  EXPECT_NEAR(atan2f(leader->world._31, leader->world._33) / kDegToRad, 0.8f, 1e-3f);
  // Banked 30 degrees: rolls back toward level by at most 1 degree per step.
  D3DXMATRIX roll;
  D3DXMatrixRotationZ(&roll, 30.0f * kDegToRad);
  leader->world = roll;
  UpdateEnemies();
  // For a pure roll _22 is the cosine of the bank angle, so it grows as the craft levels. The two
  // bounds place the bank between 28.9 and 30 degrees, a step of 1 degree with 0.1 to spare.
  float up = leader->world._22;
  EXPECT_GT(up, cosf(30.0f * kDegToRad));
  EXPECT_LT(up, cosf(28.9f * kDegToRad));
  // Exactly upside down the levelling axis has no length: the matrix stays finite.
  D3DXMatrixRotationZ(&roll, 180.0f * kDegToRad);
  leader->world = roll;
  // The sine of 180 degrees is not exactly zero in floats, and that remainder would give the axis
  // a small length.
  leader->world._12 = leader->world._21 = 0.0f;
  UpdateEnemies();
  EXPECT_TRUE(Finite(leader->world));
}

// ZAKO2.

TEST_F(EnemyTest, Zako2SurvivesAtZeroAndDiesBelow) {
  SpawnEnemy(kEnemyZako2, 0, 0, 0, 1, 0);
  EnemyNode* n = Nodes()[0];
  g_Player.world = At(0, 0, -5000);
  // Unlike a ZAKO1, which goes at 0 hp, a ZAKO2 needs to fall below it.
  n->hp = 0;
  EXPECT_EQ(UpdateEnemies(), 0);
  ASSERT_EQ(Nodes().size(), 1u);
  n->hp = -450 + 100;  // a missile after a shot
  EXPECT_EQ(UpdateEnemies(), 20);
  EXPECT_TRUE(Nodes().empty());
  EXPECT_EQ(g_EnemyList->kindCount[kEnemyZako2], 0);
  EXPECT_EQ(CountTasks(SparkEffect_Step), 5);
  EXPECT_EQ(CountTasks(ExplosionEffect_Step), 1);
}

TEST_F(EnemyTest, Zako2ChasesWithin300AndGoesHomeBeyond) {
  for (float dist : {300.0f, 300.1f}) {
    SCOPED_TRACE(dist);
    // Without this the fighter of the first distance would still be Nodes()[0] in the second turn.
    g_EnemyList->Clear(g_EnemyList);
    SpawnEnemy(kEnemyZako2, 0, 0, 0, 1, 0);
    EnemyNode* n = Nodes()[0];
    g_Player.world = At(dist, 0, 0);
    UpdateEnemies();
    EXPECT_TRUE(Finite(n->world));
    if (dist <= 300.0f)
      EXPECT_GT(n->world._31, 0.0f);  // turned toward the player on its right
    else
      EXPECT_FLOAT_EQ(n->world._31, 0.0f);  // home is where it stands: no turn
  }
}

TEST_F(EnemyTest, Zako2FiresWhenAimedAndItsShotsHurt) {
  SpawnEnemy(kEnemyZako2, 0, 0, 0, 1, 0);
  EnemyNode* n = Nodes()[0];
  Zako2Record* r = static_cast<Zako2Record*>(n->extra);
  g_Player.world = At(0, 0, 60);
  int hurt = 0;
  for (int i = 0; i < 40; ++i) {
    int before = g_Player.energy;
    UpdateEnemies();
    // Counts the steps that cost exactly 3 energy; a step with any other loss is not counted.
    if (g_Player.energy == before - 3) ++hurt;
  }
  EXPECT_GT(r->shots.count, 0);
  EXPECT_GT(hurt, 0);
  EXPECT_EQ(g_Player.hitTimer, 1);
}

// FLYINGBASE.

TEST_F(EnemyTest, CarrierLaunchesOnStep52ThenEvery51UpTo40) {
  g_Player.world = At(0, 0, -9000);
  SpawnEnemy(kEnemyFlyingBase, 0, 0, 0, 1, 0);
  std::vector<int> launches;
  // The 40th launch falls on step 52 + 39 x 51 = 2041. The loop runs to 2295, past step 2092 where
  // a 41st would come.
  for (int step = 1; step <= 51 * 45; ++step) {
    int before = g_EnemyList->kindCount[kEnemyZako2];
    UpdateEnemies();
    if (g_EnemyList->kindCount[kEnemyZako2] > before) {
      launches.push_back(step);
      if (launches.size() == 1) {
        // 10 behind the carrier, heading 180 degrees, and already one step (0.6) on its way.
        EnemyNode* fighter = Nodes().back();
        EXPECT_NEAR(fighter->world._33, -1.0f, 1e-5f);
        EXPECT_NEAR(fighter->world._43, -10.6f, 1e-4f);
      }
    }
  }
  ASSERT_EQ(launches.size(), 40u);
  EXPECT_EQ(launches[0], 52);
  EXPECT_EQ(launches[1], 103);
}

TEST_F(EnemyTest, CarrierWaitsWhileSeventyFightersFly) {
  g_Player.world = At(0, 0, -9000);
  SpawnEnemy(kEnemyFlyingBase, 0, 0, 0, 1, 0);
  FlyingBaseRecord* r = static_cast<FlyingBaseRecord*>(Nodes()[0]->extra);
  // Only the count is set, no fighters exist, so the test controls the limit directly.
  g_EnemyList->kindCount[kEnemyZako2] = 70;
  for (int i = 0; i < 300; ++i) UpdateEnemies();
  EXPECT_EQ(r->launchedCount, 0);
  // The timer stops at 255 during the 300 steps. A byte that wrapped would stand at 44, and the
  // launch below would not come at once.
  EXPECT_EQ(r->launchTimer, 255);
  g_EnemyList->kindCount[kEnemyZako2] = 69;
  UpdateEnemies();
  EXPECT_EQ(r->launchedCount, 1);
}

TEST_F(EnemyTest, CarrierSinksSixHundredStepsThenBursts) {
  g_Player.world = At(0, 0, -9000);
  SpawnEnemy(kEnemyFlyingBase, 0, 0, 0, 1, 0);
  EnemyNode* n = Nodes()[0];
  n->hp = -1;
  g_PlayerMissiles.CollectTargets(n);
  EXPECT_EQ(g_PlayerMissiles.lockCount, 0);  // sinking: no longer a lock-on target
  int steps = 0, score = 0;
  while (Nodes().size() && Nodes()[0] == n && steps < 1000) {
    score += UpdateEnemies();
    // The effects age only when the task list runs, so without this the ring would still be
    // counted at the end.
    RunTasks();
    ++steps;
  }
  EXPECT_EQ(steps, 601);
  EXPECT_EQ(score, 100);
  EXPECT_EQ(g_EnemyList->kindCount[kEnemyFlyingBase], 0);
  EXPECT_EQ(CountTasks(SpriteEffect_Step), 0);  // the water ring (50 frames) is long gone
}

}  // namespace
