// The scrap machine in a stage of the demo data: its record and parts, the intro's timeline
// and music, the fight won with the player's shots, the death's timeline to the clear and the
// next stage, and a game over during the fight that stays a game over.
#include <Tonewell.h>

#include <algorithm>
#include <map>

#include "boss_fixture.h"
#include "shell/scene_flow.h"
#include "stage/boss1.h"
#include "stage/craft.h"

extern ScrapRecord* g_Boss1Record;

namespace bosstest {
namespace {

class ScrapMachine : public BossStage {
 protected:
  ScrapRecord* Boss() { return static_cast<ScrapRecord*>(g_StageState.currentBoss); }

  // Runs frames until the intro hands over to the fight; returns the frames it took.
  int RunIntro(std::map<std::string, int>* marks = nullptr) {
    int frame = 0;
    int lastMode = 0;
    int lastCounter = 0;
    do {
      Frame();
      ++frame;
      ScrapRecord* r = Boss();
      if (!r) return frame;
      if (marks) {
        if (lastCounter == 0 && r->eventCounter == 1) (*marks)["first cut"] = frame;
        if (r->eventCounter == 2 && lastCounter == 1) (*marks)["music"] = frame;
        if (r->mode != lastMode) (*marks)["mode " + std::to_string(r->mode)] = frame;
      }
      lastMode = r->mode;
      lastCounter = r->eventCounter;
      // The top view of the cuts: the machine fills the letterboxed picture.
      if (marks && frame == 700) {
        EXPECT_GT(Snapshot("boss1_intro_cut"), 0.7);
      }
      if (marks && frame == 300) Snapshot("boss1_intro_approach");
    } while (g_StageState.updateHook == ScrapIntroEvent_Update && frame < 3000);
    return frame;
  }

  // Shoots at the first part with HP left until every part is at 0 or the death begins;
  // the craft's energy is kept up so that the fight does not end in a game over.
  int ShootDown(int limit) {
    int frame = 0;
    while (g_StageState.updateHook != ScrapDeathEvent_Update && frame < limit) {
      for (EnemyNode* n : Parts()) {
        if (n->hp > 0) {
          ShootAt(n);
          break;
        }
      }
      g_Player.energy = 1000;
      Frame();
      ++frame;
      if (frame == 200) Snapshot("boss1_fight");
    }
    return frame;
  }
};

TEST_F(ScrapMachine, BossPhaseBuildsThirteenPartsOnOneRecord) {
  StartBossPhase(0);
  Frame();
  ScrapRecord* r = Boss();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, g_Boss1Record);
  EXPECT_EQ(g_StageState.updateHook, ScrapIntroEvent_Update);
  std::vector<EnemyNode*> parts = Parts();
  ASSERT_EQ(parts.size(), 13u);
  EXPECT_EQ(g_EnemyList->total, 13);  // the stage's own enemies went
  int sum = 0;
  for (EnemyNode* n : parts) {
    EXPECT_EQ(n->extra, r);
    EXPECT_EQ(n->ownsExtra, 0);
    const int i = n->kind - kEnemyBossPart;
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 13);
    EXPECT_EQ(r->partHP[i], n->hp);
    sum += n->hp;
  }
  EXPECT_EQ(sum, 1600 + 6 * 1200 + 6 * 1000);
  D3DXVECTOR3 p;
  g_Player.GetPosition(&p);
  EXPECT_NEAR(p.z, -2200.0f, 1.0f);  // one craft update since
}

TEST_F(ScrapMachine, IntroTimelineAndBossMusic) {
  StartBossPhase(0);
  ASSERT_NE(g_StageMusic, nullptr);
  EXPECT_NE(g_StageMusic->decoder, nullptr);  // the stage's Ogg music
  std::map<std::string, int> marks;
  const int frames = RunIntro(&marks);
  // Frame 1 loads the boss and runs the first intro step: 600 frames of approach, the cuts in
  // frames 601 to 750, the walk-past until the machine is 500 past the centre. In the frame
  // the fight begins the body's first turn (about X, mode 3) ends at once: the craft is
  // straight ahead of it.
  const std::map<std::string, int> expected = {
      {"first cut", 601}, {"music", 602}, {"mode 1", 650}, {"mode 2", 700},
      {"mode 3", 750},    {"mode 0", 985}};
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(frames, 985);
  EXPECT_EQ(g_StageState.state, kStageBossFight);
  EXPECT_EQ(g_StageState.phase, kPhaseFlight);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  // The stream was reopened on the boss's WAVE file and plays.
  EXPECT_EQ(g_StageMusic->decoder, nullptr);
  EXPECT_NE(g_StageMusic->file, nullptr);
  ASSERT_NE(g_StageMusic->buffer, nullptr);
  DWORD status = 0;
  g_StageMusic->buffer->GetStatus(&status);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
  // The guns' aim frame relies on the body and root carrying no rotation of their own in the
  // file: a gun's rest matrix times its parent's world is then its world (up to the one
  // frame by which a child's world lags its parent's: the 3-unit walk).
  for (int g = 0; g < kScrapGunCount; ++g) {
    TreeNode* gun = Boss()->parts[kScrapFirstGun + g];
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &Boss()->gunRestMatrices[g], &gun->parent->world);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((&m._41)[k], (&gun->world._41)[k], 3.5f);
  }
}

TEST_F(ScrapMachine, ShotDownThenDeathTimelineClearsTheStage) {
  StartBossPhase(0);
  RunIntro();
  const int fight = ShootDown(6000);
  ExpectLikeReference("boss1_fight");
  ASSERT_EQ(g_StageState.updateHook, ScrapDeathEvent_Update) << "after " << fight;
  ScrapRecord* r = Boss();
  EXPECT_EQ(r->totalHP, 0);
  // Every part at 0 or below; hits on parts already at 0 still lowered their hp.
  for (int hp : r->partHP) EXPECT_LE(hp, 0);
  int below = 0;
  for (EnemyNode* n : Parts()) below += n->hp < 0;
  EXPECT_GT(below, 0);
  EXPECT_EQ(Parts().size(), 13u);

  // t counts from 0 in the death's first frame; the ring first grows at 504 (the first
  // multiple of 6 after 500), the break-up at 550, the clear at 1001.
  int t = 0;
  int breakUp = -1;
  int ring = -1;
  while (g_StageState.state != kStageCleared && t < 2000) {
    Frame();
    if (breakUp < 0 && Parts().empty()) breakUp = t;
    if (ring < 0 && r->ringDirections[0].z > 1.0f) ring = t;
    if (t == 300) Snapshot("boss1_death");
    if (t == 700) Snapshot("boss1_crown_falls");
    ++t;
  }
  EXPECT_EQ(ring, 504);
  EXPECT_EQ(breakUp, 550);
  EXPECT_EQ(t, 1002);  // frames 0 to 1001
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);

  int frames = 0;
  while (g_CurrentScene == nullptr && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 1);
  EXPECT_EQ(g_Boss1Record, nullptr);
}

TEST_F(ScrapMachine, FightTimelineOfTurnsSpawnsAndGuns) {
  // Straight into the fight as the intro leaves it (mode 3, no hook), the machine standing at
  // z 2000 facing -Z, its frame counter at 1. The craft is placed anew before every frame, in
  // the body's own frame (heading h, up u, side x) from where the body stands:
  // - first turn (about X): fixed 1000 away, 30 degrees above the heading: out of range;
  // - first advance: 1000 ahead (out of range) up to frame 100, then 600 ahead;
  // - second turn (about Y): fixed 700 away, 120 degrees round to the side;
  // - second advance: 600 ahead; third turn: fixed 100 behind the body.
  StartBossPhase(0);
  Frame();
  ScrapRecord* r = Boss();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->frameCounter, 1);
  g_StageState.updateHook = nullptr;
  g_StageState.state = kStageBossFight;
  g_StageState.phase = kPhaseFlight;
  r->mode = 3;
  TreeNode* body = r->parts[kScrapBody];
  auto axis = [body](int row) {
    D3DXVECTOR3 v(body->world.m[row][0], body->world.m[row][1], body->world.m[row][2]);
    D3DXVec3Normalize(&v, &v);
    return v;
  };
  const float kDeg = 0.017453292f;

  struct Run {
    std::string what;
    int from, to;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> seen;
  // Runs of an event; a gun fires once in 6 frames, so its gaps up to 6 frames join a run.
  auto note = [&seen](const std::string& what, int frame, int gap = 1) {
    Run* last = nullptr;
    for (Run& run : seen)
      if (run.what == what) last = &run;
    if (last && last->to >= frame - gap)
      last->to = frame;
    else
      seen.push_back({what, frame, frame});
  };
  auto shots = [r] {
    int n = 0;
    for (const ShotPool& pool : r->guns) n += pool.count;
    return n;
  };
  auto salvoAges = [r] {  // changes in every frame in which the salvo flies
    int n = 0;
    for (int age : r->salvo.ages) n += age;
    return n;
  };
  int turns = 0;
  bool turning = false;
  D3DXVECTOR3 fixed(0, 0, 0), headingAfterFirstTurn(0, 0, 0);
  for (int f = 1; f <= 760; ++f) {
    const D3DXVECTOR3 b(body->world._41, body->world._42, body->world._43);
    const D3DXVECTOR3 x = axis(0), u = axis(1), h = axis(2);
    if (r->mode == 0) {
      turning = false;
      fixed = b + h * (turns == 1 && f <= 100 ? 1000.0f : 600.0f);
    } else if (!turning) {
      turning = true;
      ++turns;
      if (turns == 1) fixed = b + (h * cosf(30 * kDeg) + u * sinf(30 * kDeg)) * 1000.0f;
      if (turns == 2) fixed = b + (h * cosf(120 * kDeg) + x * sinf(120 * kDeg)) * 700.0f;
      if (turns == 3) fixed = b - h * 100.0f;
    }
    g_Player.ResetMatrix();
    g_Player.Translate(fixed.x, fixed.y, fixed.z);
    g_Player.energy = 1000;
    const BYTE mode = r->mode;
    const int shotsBefore = shots(), agesBefore = salvoAges();
    const int fighters = g_EnemyList->kindCount[kEnemyZako2];
    Frame();
    if (r->mode != mode) note("mode " + std::to_string(r->mode), f);
    if (turns == 1 && r->mode == 0 && mode != 0) headingAfterFirstTurn = axis(2);
    if (g_EnemyList->kindCount[kEnemyZako2] > fighters) note("ZAKO2", f);
    if (shots() > shotsBefore) note("guns fire", f, 6);
    if (salvoAges() != agesBefore) note("salvo flies", f);
  }
  std::vector<Run> expected = {
      // The first turn, about X, from 30 degrees at half a degree a frame, ends in the frame
      // that finds the craft within about 16 degrees (cosine above 0.96). The cannon's salvo
      // flies only while the body turns.
      {"salvo flies", 1, 28}, {"mode 0", 29, 29},
      // The crown launches a fighter when the counter is a multiple of 60, while advancing.
      {"ZAKO2", 59, 59}, {"ZAKO2", 119, 119}, {"ZAKO2", 179, 179}, {"ZAKO2", 239, 239},
      {"ZAKO2", 299, 299}, {"ZAKO2", 359, 359},
      // The guns open fire once the craft in front of them is nearer than 800.
      {"guns fire", 101, 359},
      // The advance ends when the counter, counting the first turn's frames too, passes 360;
      // this turn is about Y, and the salvo flies on.
      {"mode 1", 361, 361}, {"salvo flies", 361, 569},
      // 120 degrees round the guns are silent until the craft lies within about 84 degrees
      // of a gun's rest direction (the rear guns, 55 behind the centre, see it first) ...
      {"guns fire", 424, 760},
      // ... and the turn takes 208 frames to come within 16 degrees.
      {"mode 0", 570, 570},
      // The counter restarted with the turn: no launches during it, then 600 to 720.
      {"ZAKO2", 600, 600}, {"ZAKO2", 660, 660}, {"ZAKO2", 720, 720},
      // A craft nearer than 150 ends a turn in its first frame.
      {"mode 1", 722, 722}, {"salvo flies", 722, 722}, {"mode 0", 723, 723},
  };
  auto byTime = [](const Run& a, const Run& b) {
    return a.from != b.from ? a.from < b.from : a.what < b.what;
  };
  std::sort(seen.begin(), seen.end(), byTime);
  std::sort(expected.begin(), expected.end(), byTime);
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == expected[i]) << i << ": seen \"" << seen[i].what << "\" "
                                        << seen[i].from << " to " << seen[i].to << ", expected \""
                                        << expected[i].what << "\" " << expected[i].from
                                        << " to " << expected[i].to;
  // The first turn raised the heading about the body's own X axis only.
  EXPECT_NEAR(headingAfterFirstTurn.x, 0.0f, 0.02f);
  EXPECT_NEAR(asinf(headingAfterFirstTurn.y) / kDeg, 14.5f, 1.0f);
}

TEST_F(ScrapMachine, GameOverDuringTheFightEndsFailedEvenIfTheBossFallsInTheDive) {
  StartBossPhase(0);
  RunIntro();
  for (int i = 0; i < 50; ++i) Frame();
  g_Player.energy = 0;
  Frame();
  ASSERT_EQ(g_StageState.state, kStageFailed);
  // Every part shot down during the dive: the death may not take over the game over.
  int frames = 0;
  while (g_CurrentScene == nullptr && frames < 3000) {
    for (EnemyNode* n : Parts()) {
      if (n->hp > 0) {
        ShootAt(n);
        break;
      }
    }
    Frame();
    ++frames;
    EXPECT_NE(g_StageState.updateHook, ScrapDeathEvent_Update);
    EXPECT_NE(g_StageState.state, kStageCleared);
  }
  EXPECT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 0);
}

TEST_F(ScrapMachine, MissingModelClearsTheStageInsteadOfStickingIt) {
  const std::string model = std::string(STARGLADE_RUN_DIR) + "/DATA/MDF/BOSS1/scrap.mdf";
  const std::string noGun = RunFolderWithout("no_gun", {"DATA/MDF/BOSS1/scrap.mdf"});
  CopyModelWithoutNode(model, noGun + "/DATA/MDF/BOSS1/scrap.mdf", "GunPos3.x");
  struct Case {
    const char* what;
    std::string root, bossFolder;
    int failNode;  // the enemy node allocation that fails (0: none)
  } const cases[] = {
      {"a boss folder without its model tree", temp_ + "/empty", "DATA/MDF/BOSS1", 0},
      {"a model without the node GunPos3.x", noGun, "", 0},
      {"no memory for the fifth part's node", STARGLADE_RUN_DIR, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartBossPhase(0);
    FailEnemyNodeAllocation(c.failNode);
    LoadBossFrom(c.root, c.bossFolder);
    FailEnemyNodeAllocation(0);
    EXPECT_EQ(g_Boss1Record, nullptr);
    ExpectClearedWithoutBoss();
    for (int i = 0; i < 3; ++i) Frame();  // nothing is left pointing at the machine
    ReleaseStage();
  }
}

TEST_F(ScrapMachine, GunsTwoToSixMayBeMarkersWithoutAMesh) {
  // All six guns are drawn and hit through the first gun's mesh, so the other five gun nodes
  // need no mesh of their own.
  std::vector<std::string> drop;
  for (int g = 2; g <= 6; ++g) drop.push_back("DATA/MDF/BOSS1/GunPos" + std::to_string(g) + ".x");
  const std::string root = RunFolderWithout("gun_markers", drop);
  StartBossPhase(0);
  LoadBossFrom(root, "");
  ScrapRecord* r = g_Boss1Record;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(g_StageState.currentBoss, r);
  EXPECT_EQ(g_StageState.updateHook, ScrapIntroEvent_Update);
  ASSERT_EQ(Parts().size(), 13u);
  for (int g = 1; g < kScrapGunCount; ++g) EXPECT_FALSE(r->parts[kScrapFirstGun + g]->meshLoaded);
  EnemyNode* gun4 = nullptr;
  for (EnemyNode* n : Parts()) {
    const int i = n->kind - kEnemyBossPart;
    if (i < kScrapFirstGun) continue;
    EXPECT_EQ(n->model, &r->parts[kScrapFirstGun]->mesh) << i;
    if (i == kScrapFirstGun + 3) gun4 = n;
  }
  // A marker gun is a target at its own place, and stays on the machine.
  ASSERT_NE(gun4, nullptr);
  const int hp = gun4->hp;
  for (int i = 0; i < 30 && gun4->hp == hp; ++i) {
    ShootAt(gun4);
    Frame();
  }
  EXPECT_LT(gun4->hp, hp);
  EXPECT_EQ(Parts().size(), 13u);
}

// "game.ogg" is missing: the stage runs silent until the intro opens the boss music in the
// same stream record. However the fight ends, the stage's release ends that music.
class ScrapMachineWithoutStageMusic : public ScrapMachine,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(ScrapMachineWithoutStageMusic, TheBossMusicEndsWithTheStage) {
  const bool won = GetParam();
  ASSERT_TRUE(SetCurrentDirectoryA(RunFolderWithout("run", {"DATA/sound/game.ogg"}).c_str()));
  StartBossPhase(0);
  ASSERT_NE(g_StageMusic, nullptr);
  EXPECT_EQ(g_StageMusic->buffer, nullptr);
  RunIntro();
  ASSERT_EQ(g_StageState.state, kStageBossFight);
  ASSERT_NE(g_StageMusic->buffer, nullptr);
  EXPECT_EQ(OpenFilesNamed("/boss.wav"), 1);
  if (won) {
    for (EnemyNode* n : Parts()) n->hp = 0;
  } else {
    g_Player.energy = 0;
  }
  int frames = 0;
  while (g_CurrentScene == nullptr && frames < 3000) {
    if (won) g_Player.energy = 1000;
    Frame();
    ++frames;
  }
  ASSERT_EQ(g_CurrentScene, StageLeave);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, won ? 1 : 0);
  // A writer thread left with the freed record would read it within this second.
  Sleep(1200);
  EXPECT_EQ(OpenFilesNamed("/boss.wav"), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ScrapMachineWithoutStageMusic, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "MachineFalls" : "GameOver";
                         });

}  // namespace
}  // namespace bosstest
