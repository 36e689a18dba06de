// The stage file reader on a table of files, the spawned formations, and the first stage's
// cloud scatter.
#include <fixtures.h>

#include <string>

#include "play_fixtures.h"

using namespace playtest;

namespace {

// Feeds stage texts to the loader and checks which enemy nodes appear, in what order and with what
// values, then builds the stage field and checks its clouds and objects. The loader tests run in
// the headless world and read the result from the global enemy list. The field tests need a real
// device instead, so they make and release the global task list themselves, which must exist
// before the field is built because the clouds are tasks in it.
struct Spawned {
  BYTE kind;
  float x, y, z;
};

// One digit per node in list order, so a whole spawn compares as a string: a ZAKO1 formation reads
// "00000", a ZAKO2 "1" and a FLYINGBASE "3".
std::string Kinds() {
  std::string out;
  for (EnemyNode* n : Nodes()) out += static_cast<char>('0' + n->kind);
  return out;
}

class StageFileTest : public World {
 protected:
  // No device is passed; spawning is tested without one. The last argument becomes the stage
  // index.
  int Load(const std::string& text) {
    std::string path = dir_.Write("stage.txt", text);
    return g_StageData.Load_Stage(nullptr, path.c_str(), 0);
  }
  tktest::TempDir dir_;
};

// A ZAKO3 entry adds no node, so the first case gives five 0s, a 1 and a 3. In the third case the
// first #ZAKO2 only ends the ZAKO1 block, the entry 4, 5, 6 then belongs to no block, and the
// second #ZAKO2 opens one for 7, 8, 9.
TEST_F(StageFileTest, TableOfFiles) {
  const std::string longTail(300, ' ');
  struct Case {
    const char* name;
    std::string text;
    const char* kinds;  // the node kinds in list order
  } cases[] = {
      {"one of each kind", "#ZAKO1\n1, 2, 3, 1, 0\n#\n#ZAKO2\n4, 5, 6, 1, 0\n#\n#ZAKO3\n0, 0, 0, 1, 0\n#\n"
                           "#FLYINGBASE\n7, 8, 9, 1, 0\n",
       "000001" "3"},
      {"comment lines anywhere", "; intro\n#ZAKO2\n1, 1, 1, 1, 0 ; after the numbers\n; #ZAKO1\n2, 2, 2, 1, 0\n",
       "1"},
      {"a header after entries only closes the block",
       "#ZAKO1\n1, 2, 3, 1, 0\n#ZAKO2\n4, 5, 6, 1, 0\n#ZAKO2\n7, 8, 9, 1, 0\n", "000001"},
      {"keyword by prefix; text around it ignored", "x #ZAKO2-fighters\n1, 1, 1, 1, 0\n", "1"},
      {"lower case names no kind", "#zako2\n1, 1, 1, 1, 0\n#\n#ZAKO2\n2, 2, 2, 1, 0\n", "1"},
      {"blank and CR-only lines spawn nothing", "#ZAKO2\r\n\r\n1, 1, 1, 1, 0\r\n   \r\n\n2, 2, 2, 1, 0\r\n",
       "11"},
      {"last line without a newline", "#ZAKO2\n1, 1, 1, 1, 0", "1"},
      {"an over-long line is one line", "#ZAKO2\n1, 1, 1, 1, 0" + longTail + "5, 5, 5, 5, 5\n", "1"},
      {"lines that are not five numbers", "#ZAKO2\n1, 1, 1, 1\n1 , 1, 1, 1, 0\nabc\n3, 3, 3, 1, 0\n", "1"},
      {"entries before any header", "1, 1, 1, 1, 0\n#FLYINGBASE\n2, 2, 2, 1, 0\n", "3"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list outlives each case, so without this the nodes of earlier cases would be counted
    // again.
    g_EnemyList->Clear(g_EnemyList);
    EXPECT_EQ(Load(c.text), 1);
    EXPECT_EQ(Kinds(), c.kinds);
  }
}

TEST_F(StageFileTest, EntryPlacesItsNodes) {
  Load("#ZAKO2\n10, -20, 30.5, 2, 90\n#\n#ZAKO1\n0, 0, 0, 1, 0\n#\n#FLYINGBASE\n0, 0, 0, 1, 0\n");
  std::vector<EnemyNode*> n = Nodes();
  // One ZAKO2, five for the ZAKO1 formation and one base. The indexes below rely on the order: 0
  // is the ZAKO2, 1 to 4 the wingmen, 5 their leader, 6 the base.
  ASSERT_EQ(n.size(), 7u);
  // ZAKO2: position, scale 2 and a yaw of 90 degrees (its nose along +X).
  EXPECT_FLOAT_EQ(n[0]->world._41, 10.0f);
  EXPECT_FLOAT_EQ(n[0]->world._42, -20.0f);
  EXPECT_FLOAT_EQ(n[0]->world._43, 30.5f);
  // The third matrix row is the node's own Z axis times its scale: 2 * sin 90 = 2 along X and 2 *
  // cos 90 = 0 along Z, compared with a tolerance because the sine and cosine are rounded.
  EXPECT_NEAR(n[0]->world._31, 2.0f, 1e-5f);
  EXPECT_NEAR(n[0]->world._33, 0.0f, 1e-5f);
  EXPECT_EQ(n[0]->hp, 100);
  EXPECT_FLOAT_EQ(n[0]->radius, 3.5f);
  Zako2Record* z2 = static_cast<Zako2Record*>(n[0]->extra);
  EXPECT_EQ(z2->home, D3DXVECTOR3(10.0f, -20.0f, 30.5f));
  // ZAKO1: four wingmen (radius 2.5) linked to the leader (radius 2.0) that follows them.
  Zako1Formation* leader = static_cast<Zako1Formation*>(n[5]->extra);
  EXPECT_TRUE(leader->isLeader);
  EXPECT_FLOAT_EQ(n[5]->radius, 2.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(n[1 + i]->radius, 2.5f);
    Zako1Formation* w = static_cast<Zako1Formation*>(n[1 + i]->extra);
    EXPECT_EQ(leader->wings[i], w);
    EXPECT_EQ(w->leader, leader);
    EXPECT_FALSE(w->isLeader);
  }
  EXPECT_EQ(g_EnemyList->kindCount[kEnemyZako1], 5);
  // FLYINGBASE: 3800 hit points and the live ZAKO2 count to watch.
  FlyingBaseRecord* base = static_cast<FlyingBaseRecord*>(n[6]->extra);
  EXPECT_EQ(n[6]->hp, 3800);
  EXPECT_EQ(base->lastHp, 3800);
  // The record holds the counter's address, not a copy, so it sees later changes in the number of
  // ZAKO2.
  EXPECT_EQ(base->zako2Count, &g_EnemyList->kindCount[kEnemyZako2]);
}

// The load returns 0 but still takes over the stage index, unlike an empty file, which counts as
// loaded and returns 1.
TEST_F(StageFileTest, MissingFileSpawnsNothing) {
  EXPECT_EQ(g_StageData.Load_Stage(nullptr, (dir_.path() + "/none.txt").c_str(), 1), 0);
  EXPECT_EQ(g_StageData.stageIndex, 1);
  EXPECT_TRUE(Nodes().empty());
}

class FieldTest : public tktest::DeviceTest {};

TEST_F(FieldTest, FirstStageCloudsAreTheSameInEveryPlay) {
  for (int play = 0; play < 2; ++play) {
    g_TaskList = NewTaskList();
    // Moves the random sequence on, so equal positions in both plays can only come from the
    // reseeding.
    rand();  // whatever ran before, the field reseeds
    g_StageData.stageIndex = 0;
    g_StageData.BuildField(dev_);  // the meshes are missing here; the clouds do not need them
    std::vector<CloudEffect*> clouds = Records<CloudEffect>(CloudEffect_Step);
    ASSERT_EQ(clouds.size(), 200u);
    auto at = [&](int i) {
      return D3DXVECTOR3(clouds[i]->transform.world._41, clouds[i]->transform.world._42,
                         clouds[i]->transform.world._43);
    };
    // First cluster centre (-4480, 760, 3520); second (5480, 280, 3480).
    EXPECT_EQ(at(0), D3DXVECTOR3(-2780.0f, 310.0f, 5220.0f));
    EXPECT_EQ(at(1), D3DXVECTOR3(-5980.0f, 310.0f, 2520.0f));
    // Clouds 10 to 19 belong to the second cluster; X may lie from 2000 below to 1900 above its
    // centre, Y from 600 below to 270 above.
    for (int i = 10; i < 20; ++i) {
      EXPECT_GE(at(i).x, 5480.0f - 2000.0f);
      EXPECT_LE(at(i).x, 5480.0f + 1900.0f);
      EXPECT_GE(at(i).y, 280.0f - 600.0f);
      EXPECT_LE(at(i).y, 280.0f + 270.0f);
    }
    EXPECT_EQ(g_StageData.meshCount, 2);
    // The field does not own the cloud tasks' list, so the list is released separately, and the
    // next play starts with a new one.
    g_StageData.Release();
    EXPECT_EQ(g_StageData.meshes, nullptr);
    g_TaskList->Release(g_TaskList);
    g_TaskList = nullptr;
  }
}

TEST_F(FieldTest, LaterStagesHaveThreeObjectsAndNoClouds) {
  g_TaskList = NewTaskList();
  g_StageData.stageIndex = 2;
  g_StageData.BuildField(dev_);
  EXPECT_EQ(g_StageData.meshCount, 3);
  EXPECT_EQ(CountTasks(CloudEffect_Step), 0);
  EXPECT_FLOAT_EQ(g_StageData.instances[2].world._42, -2000.0f);
  // An instance's index is not its mesh's index: the first object uses the second mesh.
  EXPECT_EQ(g_StageData.instances[0].mesh, &g_StageData.meshes[1]);
  g_StageData.Draw(dev_);  // empty meshes draw nothing
  g_StageData.Release();
  g_TaskList->Release(g_TaskList);
  g_TaskList = nullptr;
}

}  // namespace
