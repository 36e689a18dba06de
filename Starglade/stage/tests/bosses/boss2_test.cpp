// The sea creature in a stage of the demo data: the rise and intro timelines with the change
// of music, the six parts and their HP bookkeeping, the eye beam's shot and hit volume, the
// head's sink, a fight won with the player's shots through to the next stage, the guards that
// keep the death and the game over apart, and a missing model.
#include <Tonewell.h>

#include <map>

#include "boss_fixture.h"
#include "shell/scene_flow.h"
#include "stage/boss2.h"
#include "stage/craft.h"
#include "toolkit/camera.h"

extern Boss2Record* g_Boss2Record;

namespace bosstest {
namespace {

class SeaCreature : public BossStage {
 protected:
  Boss2Record* Boss() { return static_cast<Boss2Record*>(g_StageState.currentBoss); }

  EnemyNode* Part(int index) {
    for (EnemyNode* n : Parts())
      if (n->kind == kEnemyBossPart + index) return n;
    return nullptr;
  }

  // Runs the rise and the intro; marks the frames of the hand-overs, counted on from `done`
  // frames already run; returns the frame in which the fight began.
  int RunToFight(std::map<std::string, int>* marks = nullptr, int done = 0) {
    int frame = done;
    StageHookFunc last = g_StageState.updateHook;
    do {
      Frame();
      ++frame;
      if (marks && g_StageState.updateHook != last) {
        if (g_StageState.updateHook == Boss2RiseEvent_Update) (*marks)["rise"] = frame;
        if (g_StageState.updateHook == Boss2IntroEvent_Update) (*marks)["intro"] = frame;
      }
      last = g_StageState.updateHook;
      if (marks && frame == 400) {
        EXPECT_GT(Snapshot("boss2_rise"), 0.3);
      }
      if (marks && frame == 800) {
        EXPECT_GT(Snapshot("boss2_intro"), 0.3);
      }
    } while (g_StageState.state != kStageBossFight && frame < 4000);
    return frame;
  }

  void KeepCraftAlive() {
    g_Player.energy = 1000;
    g_Player.hitTimer = 0;
  }

  // Shoots the part of `index` until its node is gone or `limit` frames have passed.
  int ShootDown(int index, int limit) {
    int frame = 0;
    for (EnemyNode* n; (n = Part(index)) != nullptr && frame < limit; ++frame) {
      ShootAt(n);
      KeepCraftAlive();
      Frame();
    }
    return frame;
  }
};

TEST_F(SeaCreature, RiseAndIntroTimelineChangeTheMusicAndRegisterTheParts) {
  StartBossPhase(1);
  ASSERT_NE(g_StageMusic, nullptr);
  EXPECT_NE(g_StageMusic->decoder, nullptr);  // the stage's Ogg music
  Frame();
  Boss2Record* r = Boss();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, g_Boss2Record);
  EXPECT_EQ(r->load, LoadBoss2);
  EXPECT_EQ(r->release, ReleaseBoss2);
  EXPECT_EQ(g_StageState.drawHook, Boss2Event_Draw);
  for (TreeNode* n : r->parts) ASSERT_NE(n, nullptr);
  D3DXVECTOR3 p;
  g_Player.GetPosition(&p);
  EXPECT_NEAR(p.y, -2900.0f, 1.0f);
  EXPECT_NEAR(p.z, -1600.0f, 1.0f);
  EXPECT_EQ(r->model->root->local._42, -3190.0f + 0.4f);
  EXPECT_TRUE(Parts().empty());  // no targets before the fight

  std::map<std::string, int> marks;
  marks["rise"] = 1;
  const int frames = RunToFight(&marks, 1);
  // The root climbs 0.4 a frame from -3190; the frame after it reached -2985 hands over to the
  // intro, which ends once cutValue (3 + 0.05 a frame) is past 30 and the creature faces the
  // craft's side: the first heading within the cone after frame 540 of the intro.
  const std::map<std::string, int> expected = {{"rise", 1}, {"intro", 514}};  // frame 1 loads and rises
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(frames, 1234);  // 720 frames of intro
  EXPECT_EQ(g_StageState.phase, kPhaseFlight);
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  EXPECT_EQ(r->model->root->local._42, kBoss2SurfaceY);
  EXPECT_GT(g_StageState.cutValue, 30.0f);

  // The music: the stream now plays the boss's WAVE file.
  EXPECT_EQ(g_StageMusic->decoder, nullptr);
  EXPECT_NE(g_StageMusic->file, nullptr);
  ASSERT_NE(g_StageMusic->buffer, nullptr);
  DWORD status = 0;
  g_StageMusic->buffer->GetStatus(&status);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);

  // Six parts on the record, the table's HP, nine balloon carriers and nothing else.
  std::vector<EnemyNode*> parts = Parts();
  ASSERT_EQ(parts.size(), 6u);
  const float radius[6] = {6, 4, 4, 20, 10, 10};
  int sum = 0;
  for (EnemyNode* n : parts) {
    const int i = n->kind - kEnemyBossPart;
    EXPECT_EQ(n->extra, r);
    EXPECT_EQ(n->ownsExtra, 0);
    EXPECT_EQ(n->destroyed, nullptr);
    EXPECT_EQ(n->radius, radius[i]);
    EXPECT_EQ(n->hp, kBoss2PartHP[i]);
    EXPECT_EQ(r->partHP[i], n->hp);
    sum += n->hp;
  }
  EXPECT_EQ(sum, 24000);
  EXPECT_EQ(r->totalHP, 24000);
  EXPECT_EQ(g_EnemyList->kindCount[kEnemyFlyingBase], 9);
  EXPECT_EQ(g_EnemyList->total, 15);
}

TEST_F(SeaCreature, ABeamFiresFromFrame91To130AtAnyPointNearItsPlane) {
  StartBossPhase(1);
  Frame();
  Boss2Beam beam;
  D3DXVECTOR3 far(500, 0, 500);
  beam.Update(0.2f);  // never armed: nothing
  EXPECT_EQ(beam.shotFrame, 0);
  EXPECT_FALSE(beam.HitTest(far, 1e9f));

  // The owner looks along +Z from (0, -2990, 0); the camera sits off to one side.
  D3DXMATRIX owner;
  D3DXMatrixTranslation(&owner, 0, -2990.0f, 0);
  g_Camera.world = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, -2990.0f, 100, 1);
  beam.Arm(&owner);
  EXPECT_EQ(beam.shotFrame, 1);
  for (const D3DXVECTOR3& c : beam.chargeOffsets) {
    for (float v : {c.x, c.y, c.z}) {
      EXPECT_GE(v, -3.0f);
      EXPECT_LE(v, 3.99f);
    }
  }
  const D3DXVECTOR3 eye(0, -2990.0f, 0);
  D3DXVECTOR3 normal;
  int firstHit = 0, lastHit = 0, updates = 0;
  while (beam.shotFrame != 0 && updates < 200) {
    beam.Update(0.2f);
    ++updates;
    if (beam.shotFrame == 80) {
      EXPECT_EQ(beam.fireMatrix, owner);
      owner._41 += 50.0f;  // the eye moves on after the aim froze
    }
    if (beam.shotFrame == 91) normal = beam.planeNormal;
    if (beam.shotFrame == 95) g_Camera.world._41 = -300.0f;  // the quad turns, not the plane
    const D3DXVECTOR3 at(owner._41, owner._42, owner._43);
    if (beam.HitTest(at, 1.0f)) {
      if (!firstHit) firstHit = beam.shotFrame;
      lastHit = beam.shotFrame;
    }
  }
  EXPECT_EQ(updates, 130);  // frames 2 to 130, then idle
  EXPECT_EQ(firstHit, 91);
  EXPECT_EQ(lastHit, 130);
  EXPECT_EQ(beam.fireMatrix._41, 0.0f);  // the frozen aim stayed
  EXPECT_EQ(beam.planeNormal, normal);
  EXPECT_NEAR(D3DXVec3Length(&normal), 1.0f, 1e-5f);
  EXPECT_NEAR(D3DXVec3Dot(&normal, &beam.oppositeNormal), -1.0f, 1e-5f);
  // The plane holds the beam's axis and faces the camera that stood at x 300.
  EXPECT_NEAR(normal.z, 0.0f, 1e-4f);
  EXPECT_NEAR(fabsf(normal.x), 1.0f, 1e-3f);

  // Re-armed at once, the hit volume is the slab about the plane through the owner's
  // current place: far along and behind the eye as well, never off the plane.
  beam.Arm(&owner);
  for (int i = 0; i < 90; ++i) beam.Update(0.2f);
  ASSERT_EQ(beam.shotFrame, 91);
  const D3DXVECTOR3 o(owner._41, owner._42, owner._43);
  const D3DXVECTOR3 n = beam.planeNormal;
  struct Case {
    D3DXVECTOR3 at;
    BOOL hit;
  } cases[] = {
      {o, 1},
      {o + D3DXVECTOR3(0, 0, 300), 1},      // along the beam
      {o + D3DXVECTOR3(0, 0, -900), 1},     // behind the eye
      {o + D3DXVECTOR3(0, 5000, 0), 1},     // far beside the beam, in its plane
      {o + n * 2.9f, 1},                    // within the radius
      {o - n * 2.9f, 1},
      {o + n * 3.1f, 0},                    // beyond it on either side
      {o - n * 3.1f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(beam.HitTest(c.at, 3.0f), c.hit) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
}

TEST_F(SeaCreature, PartHPAndTheHeadsSink) {
  StartBossPhase(1);
  RunToFight();
  Boss2Record* r = Boss();
  KeepCraftAlive();

  // An arm at exactly 0 lives; below 0 it goes. Its mesh stays.
  Part(kBoss2RightArm)->hp = 0;
  Frame();
  ASSERT_NE(Part(kBoss2RightArm), nullptr);
  EXPECT_EQ(r->partHP[kBoss2RightArm], 0);
  Part(kBoss2RightArm)->hp = -1;
  Frame();
  EXPECT_EQ(Part(kBoss2RightArm), nullptr);
  EXPECT_EQ(r->partHP[kBoss2RightArm], -1);  // its last entry counts on, sign and all
  EXPECT_TRUE(r->parts[kBoss2RightArm]->meshLoaded);

  // No salvo while the head lives.
  for (int i = 0; i < 60; ++i) {
    KeepCraftAlive();
    Frame();
  }
  EXPECT_EQ(r->salvo.liveCount, 0);

  // The head at 0 lives; below 0 it starts the sink, and both eyes die in the next frame
  // even at full HP. The sink leaves the fight's state alone.
  Part(kBoss2Head)->hp = 0;
  Frame();
  ASSERT_NE(Part(kBoss2Head), nullptr);
  Part(kBoss2Head)->hp = -5;
  Frame();
  EXPECT_EQ(Part(kBoss2Head), nullptr);
  EXPECT_EQ(g_StageState.updateHook, Boss2SinkEvent_Update);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  EXPECT_EQ(r->partHP[kBoss2Eye0], 0);
  EXPECT_EQ(r->partHP[kBoss2Eye1], 0);
  Frame();  // their next update at the latest
  EXPECT_EQ(Part(kBoss2Eye0), nullptr);
  EXPECT_EQ(Part(kBoss2Eye1), nullptr);
  EXPECT_FALSE(r->parts[kBoss2Eye0]->meshLoaded);
  EXPECT_EQ(r->beams[0].shotFrame, 0);
  EXPECT_EQ(g_StageState.state, kStageBossFight);

  int sink = 2;
  while (g_StageState.updateHook == Boss2SinkEvent_Update && sink < 2000) {
    KeepCraftAlive();
    if (sink == 100) {
      EXPECT_GT(Snapshot("boss2_sink"), 0.3);
    }
    Frame();
    ++sink;
    if (g_StageState.updateHook) {
      EXPECT_EQ(r->salvo.liveCount, 0);  // nor during the sink
    }
  }
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_FALSE(r->parts[kBoss2Head]->meshLoaded);
  EXPECT_LT(r->parts[kBoss2Head]->world._42, -3100.0f);
  EXPECT_EQ(r->splashDone, 0);
  // The head flies up 0.4 a frame under a pull of 0.006: about 2 × 0.4 / 0.006 + the fall of
  // 115 below the surface.
  EXPECT_GT(sink, 150);
  EXPECT_LT(sink, 350);

  // From now on the body fires the salvo (from the frame the sink ended in).
  EXPECT_GT(r->salvo.liveCount, 0);

  // The sum counts every entry with its sign: body 6000, arms -1 and 2000, head -5, eyes 0.
  // The body's own HP can carry it to 0 while the left arm is untouched.
  // The body sums before it stores its own entry: its hits count in its next update.
  Part(kBoss2Body)->hp = -1993;
  KeepCraftAlive();
  Frame();
  Frame();
  EXPECT_EQ(r->totalHP, 1);
  EXPECT_NE(g_StageState.updateHook, Boss2DeathEvent_Update);
  Part(kBoss2Body)->hp = -1994;
  Frame();
  Frame();
  EXPECT_EQ(r->totalHP, 0);
  EXPECT_EQ(g_StageState.updateHook, Boss2DeathEvent_Update);
  EXPECT_EQ(g_StageState.drawHook, Boss2Event_Draw);
  EXPECT_EQ(Part(kBoss2Body), nullptr);
  EXPECT_NE(Part(kBoss2LeftArm), nullptr);
}

TEST_F(SeaCreature, ShotDownHeadThenBodyDeathClearsTheStageAndTheNextFollows) {
  StartBossPhase(1);
  RunToFight();
  Boss2Record* r = Boss();
  for (int i = 0; i < 120; ++i) {  // the eyes look at the craft and fire
    KeepCraftAlive();
    Frame();
    if (i == 110) {
      EXPECT_GT(Snapshot("boss2_fight"), 0.3);
      ExpectLikeReference("boss2_fight");
    }
  }
  EXPECT_NE(r->beams[0].shotFrame + r->beams[1].shotFrame, 0);

  const int head = ShootDown(kBoss2Head, 3000);
  ASSERT_EQ(Part(kBoss2Head), nullptr) << "after " << head;
  EXPECT_LE(head, 21 * 6 + 10);  // 21 shots of 100 at one every 6 frames, plus the flight
  int frames = 0;
  while (g_StageState.updateHook == Boss2SinkEvent_Update && frames < 2000) {
    KeepCraftAlive();
    Frame();
    ++frames;
  }
  ASSERT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(Part(kBoss2Eye0), nullptr);
  EXPECT_EQ(Part(kBoss2Eye1), nullptr);

  // The body alone: its 6000 and the arms' 4000 (head and eyes are at 0 or below).
  const int body = ShootDown(kBoss2Body, 4000);
  ASSERT_EQ(g_StageState.updateHook, Boss2DeathEvent_Update) << "after " << body;
  EXPECT_LE(r->totalHP, 0);
  EXPECT_NE(Part(kBoss2RightArm), nullptr);  // untouched parts live on through the death

  int t = 0;
  while (g_StageState.state != kStageCleared && t < 3000) {
    Frame();
    if (t == 150) {
      EXPECT_GT(Snapshot("boss2_death"), 0.3);
    }
    ++t;
  }
  EXPECT_EQ(g_StageState.state, kStageCleared);
  EXPECT_LT(r->parts[kBoss2RightArm]->world._42, -3050.0f);
  EXPECT_FALSE(r->parts[kBoss2Body]->meshLoaded);
  EXPECT_GT(t, 100);
  EXPECT_LT(t, 1500);
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);

  frames = 0;
  while (g_CurrentScene == nullptr && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 2);
  EXPECT_EQ(g_Boss2Record, nullptr);
}

TEST_F(SeaCreature, AHeadShotDuringTheDeathCannotStickTheStage) {
  StartBossPhase(1);
  RunToFight();
  Part(kBoss2Body)->hp = -100000;
  Frame();
  Frame();
  ASSERT_EQ(g_StageState.updateHook, Boss2DeathEvent_Update);
  // A shot still in flight takes the head below 0: it dies, the death goes on to the clear.
  Part(kBoss2Head)->hp = -1;
  Frame();
  EXPECT_EQ(Part(kBoss2Head), nullptr);
  EXPECT_EQ(g_StageState.updateHook, Boss2DeathEvent_Update);
  int t = 0;
  while (g_StageState.state != kStageCleared && t < 3000) {
    Frame();
    ++t;
  }
  EXPECT_EQ(g_StageState.state, kStageCleared);
}

TEST_F(SeaCreature, GameOverDuringTheFightEndsFailedEvenIfTheBossFallsInTheDive) {
  StartBossPhase(1);
  RunToFight();
  for (int i = 0; i < 30; ++i) Frame();
  g_Player.energy = 0;
  Frame();
  ASSERT_EQ(g_StageState.state, kStageFailed);
  const StageHookFunc dive = g_StageState.updateHook;
  ASSERT_NE(dive, nullptr);
  // The whole creature and its head go during the dive: neither the death nor the sink may
  // take the game over's hook.
  Part(kBoss2Body)->hp = -100000;
  Part(kBoss2Head)->hp = -1;
  int frames = 0;
  while (g_CurrentScene == nullptr && frames < 3000) {
    Frame();
    ++frames;
    EXPECT_NE(g_StageState.updateHook, Boss2DeathEvent_Update);
    EXPECT_NE(g_StageState.updateHook, Boss2SinkEvent_Update);
    EXPECT_NE(g_StageState.state, kStageCleared);
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 0);  // a game over starts the course again
}

TEST_F(SeaCreature, MissingModelClearsTheStageInsteadOfStickingIt) {
  const std::string model = std::string(STARGLADE_RUN_DIR) + "/DATA/MDF/BOSS2/boss2.mdf";
  const std::string noEmitter = RunFolderWithout("no_emitter", {"DATA/MDF/BOSS2/boss2.mdf"});
  CopyModelWithoutNode(model, noEmitter + "/DATA/MDF/BOSS2/boss2.mdf", "Fow.x");
  struct Case {
    const char* what;
    std::string root, bossFolder;
  } const cases[] = {
      {"a boss folder without its model tree", temp_ + "/empty", "DATA/MDF/BOSS2"},
      {"a model without the salvo's emitter Fow.x", noEmitter, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartBossPhase(1);
    LoadBossFrom(c.root, c.bossFolder);
    EXPECT_EQ(g_Boss2Record, nullptr);
    ExpectClearedWithoutBoss();
    ReleaseStage();
  }
}

}  // namespace
}  // namespace bosstest
