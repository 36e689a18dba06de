// The scrap machine in a stage of the demo data: its record and parts, the intro's timeline
// and music, the fight won with the player's shots, the death's timeline to the clear and the
// next stage, and a game over during the fight that stays a game over.
#include <Tonewell.h>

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

  // t counts from 0 in the death's first frame; the break-up at 550, the clear at 1001.
  int t = 0;
  int breakUp = -1;
  while (g_StageState.state != kStageCleared && t < 2000) {
    Frame();
    if (breakUp < 0 && Parts().empty()) breakUp = t;
    if (t == 300) Snapshot("boss1_death");
    if (t == 700) Snapshot("boss1_crown_falls");
    ++t;
  }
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
  // A run folder whose boss folder lacks its model tree.
  StartBossPhase(0);
  LoadBossFrom(temp_, "DATA/MDF/BOSS1");
  EXPECT_EQ(g_Boss1Record, nullptr);
  ExpectClearedWithoutBoss();
}

}  // namespace
}  // namespace bosstest
