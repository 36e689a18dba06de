// A busy stretch of a stage with the world's pieces in the frame order of a stage update: the
// craft flying and firing, a formation, gun fighters, a carrier launching, missiles, effects.
// Run twice from the same seed, it must play out the same way, and nothing may go wrong in
// between (the sanitizer build runs it too).
#include <math.h>
#include <stdlib.h>

#include <fixtures.h>

#include "play_fixtures.h"

using namespace playtest;

namespace {

const char kBusyStage[] =
    "; the formation first, as the intro expects\r\n"
    "#ZAKO1\r\n0, 600, -1700, 1, 180\r\n80, 620, -1600, 1, 180\r\n#\r\n"
    "#ZAKO2\r\n0, 590, -1400, 1, 180\r\n40, 610, -1450, 1, 180\r\n-40, 600, -1500, 1, 180\r\n#\r\n"
    "#FLYINGBASE\r\n0, 640, -1200, 1, 0\r\n#\r\n";

struct Outcome {
  int score;
  int energy;
  int nodes;
  int launches;
};

class BusyStageTest : public World {
 protected:
  Outcome Play(int frames) {
    g_EnemyList->Clear(g_EnemyList);
    g_TaskList->Release(g_TaskList);
    g_TaskList = NewTaskList();
    srand(0);
    g_Player.Reset();
    g_Player.Translate(0.0f, 600.0f, -2000.0f);
    g_PlayerShots.Clear();
    g_PlayerMissiles.Reset();
    std::string path = dir_.Write("busy.txt", kBusyStage);
    EXPECT_EQ(g_StageData.Load_Stage(nullptr, path.c_str(), 0), 1);
    int score = 0, launches = 0;
    for (int frame = 0; frame < frames; ++frame) {
      g_SpriteItems.clear();
      g_Player.Update();
      g_PlayerMissiles.Update();
      g_PlayerShots.Update();
      g_EnemyList->UpdateAll(g_EnemyList, &g_Player, &score);
      RunTasks();
      g_PlayerMissiles.CollectTargets(g_EnemyList->head->next);
      // Controls: a gentle climbing turn, the gun held, a salvo whenever one is ready.
      g_Player.AddYaw(0.15f);
      g_Player.AddSpeed(0.03f);
      g_PlayerShots.Fire(&g_Player.world, 14);
      if (g_PlayerMissiles.inFlight == 0 && g_PlayerMissiles.lockCount > 0) {
        for (int i = 0; i < kMissileSlots; ++i)
          g_PlayerMissiles.Launch(&g_Player.world, g_PlayerMissiles.targets[i], i,
                                  g_Player.speed);
        ++launches;
      }
      D3DXMATRIX behind;
      D3DXMatrixTranslation(&behind, 0.0f, 3.0f, -15.0f);
      PlaceCamera(behind * g_Player.trail[1]);
      for (int i = 0; i < 16; ++i) {
        if (!std::isfinite((&g_Player.world._11)[i])) {
          ADD_FAILURE() << "craft matrix went bad in frame " << frame;
          return {};
        }
      }
      if (g_Player.energy <= 0) g_Player.energy = 1000;  // keep the stretch going
    }
    for (EnemyNode* n : Nodes())
      for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite((&n->world._11)[i]));
    return {score, g_Player.energy, static_cast<int>(Nodes().size()), launches};
  }
  tktest::TempDir dir_;
};

TEST_F(BusyStageTest, PlaysOutTheSameWayFromTheSameStart) {
  Outcome a = Play(3000);
  RecordProperty("score", a.score);
  RecordProperty("salvos", a.launches);
  RecordProperty("nodes_left", a.nodes);
  EXPECT_GT(a.score, 0);
  EXPECT_GT(a.launches, 0);
  EXPECT_LT(a.energy, 1000);
  Outcome b = Play(3000);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.energy, b.energy);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.launches, b.launches);
}

}  // namespace
