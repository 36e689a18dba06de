// A stage world without a window: an enemy list, a task list, the craft at the origin and a
// camera at the origin looking along +Z (640 x 480), so that screen positions, the frustum and
// the sprite queue behave as in play.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/missiles.h"
#include "stage/shots.h"
#include "stage/stage_file.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/task_list.h"

namespace playtest {

// Places the camera (world matrix) and rebuilds its view, projection and the frustum.
void PlaceCamera(const D3DXMATRIX& world);
D3DXMATRIX At(float x, float y, float z);

std::vector<EnemyNode*> Nodes();
// A zero-filled node of the kind at a place, added through the list.
EnemyNode* AddNode(BYTE kind, float x, float y, float z, int hp = 100, float radius = 3.0f);
int CountTasks(TaskFunc step);
// The records of the live tasks with that step, in list order.
template <typename T>
std::vector<T*> Records(TaskFunc step) {
  std::vector<T*> out;
  for (TaskNode* n = g_TaskList->head->next; n && n != g_TaskList->tail; n = n->next)
    if (n->fn == step) out.push_back(static_cast<T*>(n->data));
  return out;
}
// Runs the task list once.
void RunTasks();
// One pass of the enemy list; returns the score it gave.
int UpdateEnemies();

class World : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The world as a member of a fixture of another base (the toolkit's device), which runs its
// set-up and tear-down itself, in its own order.
struct WorldParts : World {
  void TestBody() override {}
  using World::SetUp;
  using World::TearDown;
};

}  // namespace playtest
