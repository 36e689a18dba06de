// The airship in a stage of the demo data: the fight that starts at once, the jets' energy
// balls, the guns' firing cone and range, the HP bookkeeping, the fight won with the player's
// shots through the fly-by death to the clear and the last adventure, a game over that its
// fall cannot turn into a win, and a missing model.
#include <cstdlib>
#include <set>

#include "boss_fixture.h"
#include "shell/scene_flow.h"
#include "stage/boss3.h"
#include "stage/craft.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"

extern BigFlyRecord* g_Boss3Record;

namespace bosstest {
namespace {

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

class Airship : public BossStage {
 protected:
  BigFlyRecord* Boss() { return g_Boss3Record; }

  void StartFight() {
    StartBossPhase(2);
    Frame();
    ASSERT_NE(Boss(), nullptr);
  }

  EnemyNode* Part(int index) {
    for (EnemyNode* n : Parts())
      if (n->kind == kEnemyBossPart + index) return n;
    return nullptr;
  }

  // Puts the craft at `p`, facing away from the airship's centre.
  static void PlaceCraft(const D3DXVECTOR3& p) {
    g_Player.ResetMatrix();
    g_Player.Translate(p.x, p.y, p.z);
  }

  // Fires one player shot (when the gun is ready) level with the part, from 60 out on the
  // side away from the airship's centre line: the guns hang under the hull, inside the body's
  // sphere, and are reached from beside them.
  void ShootLevel(const EnemyNode* part) {
    const D3DXVECTOR3 target = Pos(part->world);
    const float side = target.x < 0 ? -60.0f : 60.0f;
    D3DXMATRIX from, turn, muzzle;
    D3DXMatrixTranslation(&from, target.x + side, target.y, target.z);
    float c;
    BuildTurnTowardRotation(&turn, &from, target, 360.0f, &c);
    D3DXMatrixMultiply(&muzzle, &turn, &from);
    g_PlayerShots.Fire(&muzzle, 14);
  }

  // Shoots at the first part with HP left until the death begins; the craft's energy is kept
  // up so that the fight does not end in a game over.
  int ShootDown(int limit) {
    int frame = 0;
    while (g_StageState.updateHook != BigFlyDeathEvent_Update && frame < limit) {
      for (EnemyNode* n : Parts()) {
        if (n->hp > 0) {
          if (n->kind >= int(kEnemyBossPart) + kBigFlyFirstGun) {
            ShootLevel(n);
          } else {
            ShootAt(n);
          }
          break;
        }
      }
      g_Player.energy = 1000;
      Frame();
      ++frame;
      if (frame == 60) Snapshot("boss3_fight");
    }
    return frame;
  }
};

TEST_F(Airship, FightStartsAtOnceWithNinePartsOnOneRecord) {
  g_FlybyLatch = 1;  // left by an earlier game
  StartBossPhase(2);
  const int before = g_EnemyList->total;
  Frame();
  BigFlyRecord* r = Boss();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(g_StageState.currentBoss, r);
  EXPECT_EQ(g_StageState.state, kStageBossFight);
  EXPECT_EQ(g_StageState.phase, kPhaseFlight);
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  EXPECT_EQ(g_FlybyLatch, 0);
  std::vector<EnemyNode*> parts = Parts();
  ASSERT_EQ(parts.size(), 9u);
  EXPECT_GE(g_EnemyList->total, before + 9);  // the stage's own enemies stay
  std::set<int> kinds;
  for (EnemyNode* n : parts) {
    EXPECT_EQ(n->extra, r);
    EXPECT_EQ(n->hp, 400);
    kinds.insert(n->kind);
  }
  EXPECT_EQ(kinds, (std::set<int>{4, 6, 7, 8, 9, 10, 11, 12, 13}));
  for (int i = 0; i < kBigFlyPartCount; ++i) {
    ASSERT_NE(r->parts[i], nullptr);
    EXPECT_STREQ(r->parts[i]->name, kBigFlyPartNames[i]);
  }
  EXPECT_EQ(r->partHP[1], 0);
  const D3DXVECTOR3 root = Pos(r->model->root->world);
  EXPECT_NEAR(root.y, 600.0f, 0.01f);
  EXPECT_NEAR(root.z, -500.0f, 0.01f);
  for (const EnergyBall& b : r->balls) EXPECT_NE(b.sphere, nullptr);

  // The jets' first balls leave in the eleventh frame of the fight, when the counter first
  // exceeds 10; the propeller turns 10 degrees a frame.
  int launched = 0;
  for (int frame = 2; frame <= 20 && !launched; ++frame) {
    Frame();
    if (r->balls[0].shotTimer != 0) launched = frame;
  }
  EXPECT_EQ(launched, 11);
  for (const EnergyBall& b : r->balls) EXPECT_EQ(b.shotTimer, 2u);
}

TEST_F(Airship, EnergyBallCourseOfOneShot) {
  StartFight();
  Frame();
  EnergyBall ball;
  ball.Create(dev_, 10.0f);
  ASSERT_NE(ball.sphere, nullptr);
  EXPECT_EQ(ball.shotTimer, 0u);
  // Fired from 300 in front of the camera, along its view.
  D3DXMATRIX from = g_Camera.world;
  NormalizeMatrixAxes(&from);
  const D3DXVECTOR3 forward(from._31, from._32, from._33);
  const D3DXVECTOR3 start = Pos(from) + 300.0f * forward;
  from._41 = start.x;
  from._42 = start.y;
  from._43 = start.z;
  const int energy = g_Player.energy;
  const signed char hit = g_Player.hitTimer;

  ball.Launch(from);
  struct Row {
    int updates;
    unsigned timer;
    float travelled;
    int liveFragments;
  };
  const Row rows[] = {
      {1, 2, 8, 0},       {48, 49, 384, 0},  {49, 50, 384, 20}, {50, 51, 384, 20},
      {248, 249, 384, 20}, {249, 250, 384, 0}, {500, 501, 384, 0}, {501, 0, 384, 0},
  };
  int done = 0;
  std::set<int> textures;
  for (const Row& row : rows) {
    while (done < row.updates) {
      D3DXMATRIX other;
      D3DXMatrixTranslation(&other, 1, 2, 3);
      ball.Launch(other);  // busy: changes nothing
      ball.Update(&g_Player);
      ++done;
      if (done == 49) {
        for (int i = 0; i < kEnergyFragments; ++i) {
          EXPECT_NEAR(D3DXVec3Length(&ball.fragmentVelocities[i]), 5.0f, 1e-3f);
          EXPECT_GE(ball.fragmentTextures[i], 24);
          EXPECT_LE(ball.fragmentTextures[i], 33);
          textures.insert(ball.fragmentTextures[i]);
        }
      }
    }
    EXPECT_EQ(ball.shotTimer, row.timer) << row.updates;
    D3DXVECTOR3 moved = Pos(ball.world) - start;
    EXPECT_NEAR(D3DXVec3Dot(&moved, &forward), row.travelled, 0.05f) << row.updates;
    int live = 0;
    for (int age : ball.fragmentAges) live += age != 0;
    EXPECT_EQ(live, row.liveFragments) << row.updates;
  }
  EXPECT_GT(textures.size(), 3u);
  EXPECT_EQ(g_Player.energy, energy);  // scenery: it never strikes the craft
  EXPECT_EQ(g_Player.hitTimer, hit);
  // Idle again: the next launch takes.
  D3DXMATRIX again;
  D3DXMatrixTranslation(&again, 5, 6, 7);
  ball.Launch(again);
  EXPECT_EQ(ball.shotTimer, 1u);
  EXPECT_EQ(Pos(ball.world), D3DXVECTOR3(5, 6, 7));
  ball.ReleaseSphere();
  ball.ReleaseSphere();  // twice is harmless
}

TEST_F(Airship, EnergyBallFragmentsOutsideTheViewMoveButAreNotQueued) {
  StartFight();
  Frame();
  D3DXMATRIX cam = g_Camera.world;
  NormalizeMatrixAxes(&cam);
  const D3DXVECTOR3 forward(cam._31, cam._32, cam._33);
  struct Case {
    float ahead;  // where along the view the ball bursts (it flies 384 first)
    bool queued;
  };
  for (const Case c : {Case{-2000.0f, false}, Case{100.0f, true}}) {
    EnergyBall ball;
    ball.Create(nullptr, 10.0f);  // no sphere: the shot runs as usual
    EXPECT_EQ(ball.sphere, nullptr);
    D3DXMATRIX from = cam;
    const D3DXVECTOR3 start = Pos(cam) + (c.ahead - 384.0f) * forward;
    from._41 = start.x;
    from._42 = start.y;
    from._43 = start.z;
    ball.Launch(from);
    for (int i = 0; i < 49; ++i) ball.Update(&g_Player);
    const D3DXVECTOR3 before = ball.fragmentPositions[0];
    g_SpriteItems.clear();
    ball.Update(&g_Player);
    EXPECT_EQ(g_SpriteItems.size() > 0, c.queued) << c.ahead;
    if (c.queued) {
      EXPECT_EQ(g_SpriteItems[0].mode, kSpritePoint);
    }
    D3DXVECTOR3 step = ball.fragmentPositions[0] - before;
    EXPECT_NEAR(D3DXVec3Length(&step), 5.0f, 1e-3f);
    EXPECT_EQ(ball.fragmentAges[0], 2);
    ball.Draw(dev_);
  }
  g_SpriteItems.clear();
}

TEST_F(Airship, GunsFireOnlyAtACraftInFrontAndNear) {
  StartFight();
  // A child's world follows its parent's with a frame's lag: three passes settle the guns.
  for (int i = 0; i < 3; ++i) Frame();
  BigFlyRecord* r = Boss();
  struct Case {
    const char* what;
    float along;  // distance along the gun's rest direction (+Z of the airship)
    float below;  // and below the gun
    bool destroyed;
    bool fires;
  };
  const Case cases[] = {
      {"in front, near", 250, 0, false, true},
      {"in front, beyond 400", 500, 0, false, false},
      {"behind the gun", -250, 0, false, false},
      {"destroyed gun", 250, 0, true, false},
  };
  for (const Case& c : cases) {
    for (ShotPool& pool : r->guns) pool.Clear();
    EnemyNode* gun = Part(kBigFlyFirstGun);
    ASSERT_NE(gun, nullptr);
    gun->hp = c.destroyed ? 0 : 400;
    TreeNode* g = r->parts[kBigFlyFirstGun];
    const D3DXVECTOR3 at = Pos(gun->world);
    const D3DXMATRIX restLocal = g->local;
    int fired = 0;
    int flashes = 0;
    for (int f = 0; f < 24; ++f) {
      PlaceCraft(at + D3DXVECTOR3(0, -c.below, c.along));
      g_Player.energy = 1000;
      g_SpriteItems.clear();
      UpdateStage(dev_);
      fired = std::max(fired, int(r->guns[0].count));
      for (const SpriteItem& s : g_SpriteItems)
        flashes += s.mode == kSpritePoint && s.pointSize == 24.0f;
    }
    EXPECT_EQ(fired > 0, c.fires) << c.what;
    if (c.fires) {
      EXPECT_GE(flashes, 3) << c.what;  // one each 6 frames, the frame before a shot
    }
    if (c.destroyed) {
      EXPECT_EQ(gun->hp, 0);
      EXPECT_EQ(memcmp(&restLocal, &g->local, sizeof restLocal), 0) << "a silent gun turns";
    }
    gun->hp = 400;
  }
}

TEST_F(Airship, HpBookkeepingAndWhoStays) {
  StartFight();
  BigFlyRecord* r = Boss();
  // Eight parts down, one gun left: no death; jets and guns hold 0, the body keeps its minus.
  for (EnemyNode* n : Parts())
    if (n->kind != kEnemyBossPart + 9) n->hp = -150;
  Frame();
  Frame();
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(r->totalHP, 400);
  EXPECT_EQ(Parts().size(), 9u);
  for (EnemyNode* n : Parts()) {
    if (n->kind == kEnemyBossPart) {
      EXPECT_EQ(n->hp, -150);
    } else if (n->kind != kEnemyBossPart + 9) {
      EXPECT_EQ(n->hp, 0) << int(n->kind);
    }
  }
  // The body's entry is its node's HP as last stored; the sum counts it as 0.
  for (int i = 1; i < kBigFlyHPCount; ++i) EXPECT_EQ(r->partHP[i], i == 9 ? 400 : 0) << i;
  EXPECT_EQ(r->partHP[0], -150);
  // The last gun down: the death starts and only the body leaves.
  Part(9)->hp = -1;
  Frame();
  Frame();
  EXPECT_EQ(g_StageState.updateHook, BigFlyDeathEvent_Update);
  EXPECT_EQ(g_StageState.drawHook, BigFlyDeathEvent_Draw);
  EXPECT_EQ(r->totalHP, 0);
  EXPECT_EQ(Parts().size(), 8u);
  EXPECT_EQ(Part(kBigFlyBody), nullptr);
}

TEST_F(Airship, ShotDownThenFlyByDeathClearsTheStageAndTheLastAdventureFollows) {
  StartFight();
  for (int i = 0; i < 30; ++i) Frame();
  const int fight = ShootDown(6000);
  ExpectLikeReference("boss3_fight");
  ASSERT_EQ(g_StageState.updateHook, BigFlyDeathEvent_Update) << "after " << fight;
  BigFlyRecord* r = Boss();
  EXPECT_EQ(r->totalHP, 0);
  EXPECT_EQ(r->frameCounter, 1);
  const int boost = r->savedBoost;
  EXPECT_EQ(boost, g_Player.boostGauge);
  EXPECT_EQ(Parts().size(), 8u);

  // t = frameCounter: 1 in the sequence's first frame, the break-up at 550, the clear once
  // it passes 1000.
  int frames = 0;
  int hidden = -1;
  int latched = -1;
  while (g_StageState.state != kStageCleared && frames < 2000) {
    const int t = r->frameCounter;
    Frame();
    ++frames;
    if (hidden < 0 && !r->parts[kBigFlyBody]->meshLoaded) hidden = t;
    if (latched < 0 && g_FlybyLatch) latched = t;
    if (t == 300) Snapshot("boss3_death");
    if (t == 560) Snapshot("boss3_breakup");
    if (t == 700) {
      EXPECT_TRUE(r->parts[kBigFlyPropeller]->meshLoaded);
      EXPECT_FALSE(r->parts[kBigFlyFirstGun]->meshLoaded);
    }
  }
  EXPECT_EQ(frames, 1001);
  EXPECT_EQ(hidden, 550);
  EXPECT_GT(latched, 1);  // the craft was flown to within 8 of the camera
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  EXPECT_EQ(g_Player.boostGauge, boost);
  EXPECT_EQ(Parts().size(), 0u);  // the remaining parts left in the last frame

  frames = 0;
  while (g_CurrentScene == nullptr && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 3);
  EXPECT_EQ(g_Boss3Record, nullptr);
}

TEST_F(Airship, GameOverDuringTheFightEndsFailedEvenIfTheAirshipFallsInTheDive) {
  StartFight();
  for (int i = 0; i < 20; ++i) Frame();
  g_Player.energy = 0;
  Frame();
  ASSERT_EQ(g_StageState.state, kStageFailed);
  int frames = 0;
  while (g_CurrentScene == nullptr && frames < 3000) {
    for (EnemyNode* n : Parts()) n->hp = -1;  // whatever is in flight brings it down
    Frame();
    ++frames;
    EXPECT_NE(g_StageState.updateHook, BigFlyDeathEvent_Update);
    EXPECT_NE(g_StageState.state, kStageCleared);
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_NE(g_StageIndex, 3);  // not advanced past the airship's stage
}

TEST_F(Airship, MissingModelClearsTheStageInsteadOfStickingIt) {
  const std::string folder = "DATA/MDF/\xE9\xA3\x9B\xE7\xA9\xBA\xE6\x8C\xBA";  // host path
  const std::string model = "/" + folder + "/Big_Fly_Yakisoba.mdf";
  const std::string noGasBag = RunFolderWithout("no_gas_bag", {folder + "/Big_Fly_Yakisoba.mdf"});
  CopyModelWithoutNode(STARGLADE_RUN_DIR + model, noGasBag + model, "f_gasu.x");
  struct Case {
    const char* what;
    std::string root, bossFolder;
  } const cases[] = {
      {"a boss folder without its model tree", temp_ + "/with", folder},
      {"no boss folder", temp_ + "/without", ""},
      {"a model without the node f_gasu.x", noGasBag, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartBossPhase(2);
    LoadBossFrom(c.root, c.bossFolder);
    EXPECT_EQ(g_Boss3Record, nullptr);
    ExpectClearedWithoutBoss();
    ReleaseStage();
  }
}

}  // namespace
}  // namespace bosstest
