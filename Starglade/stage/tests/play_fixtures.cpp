/*
 * Puts the stage's globals into a known state for each test and offers short helpers to place,
 * step and inspect enemies. World::SetUp has to run before the helpers that reach through
 * g_EnemyList or g_TaskList, since they do not check for null. Enemies and effects advance
 * separately: UpdateEnemies makes one pass over the enemies, RunTasks one over the tasks.
 */
#include "play_fixtures.h"

#include <stdlib.h>

#include <d3d9.h>
#include <dsound.h>

// The program's devices live in its entry. These tests run without a render device for the
// stage's release, and without a sound device unless a test opens one (then every stage sound
// plays for real; otherwise each is a silent no-op).
IDirectSound8* g_SoundDevice = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;

namespace playtest {

void PlaceCamera(const D3DXMATRIX& world) {
  g_Camera.world = world;
  D3DXMatrixInverse(&g_Camera.view, nullptr, &world);
  g_Camera.viewport = {0, 0, 640, 480, 0.0f, 1.0f};
  g_Camera.aspect = 640.0f / 480.0f;
  // 1.0471976 radians are the 60 degrees given to BuildViewFrustum below; change both together.
  D3DXMatrixPerspectiveFovLH(&g_Camera.projection, 1.0471976f, g_Camera.aspect, 0.5f, 35000.0f);
  g_Camera.eye = D3DXVECTOR3(world._41, world._42, world._43);
  BuildViewFrustum(&g_ViewFrustum, 60.0f, g_Camera.aspect, 34000.0f, 0.05f, &g_Camera.world);
  SetCameraMatrix(&g_Camera.world);
}

D3DXMATRIX At(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

std::vector<EnemyNode*> Nodes() {
  std::vector<EnemyNode*> out;
  for (EnemyNode* n = g_EnemyList->head->next; n; n = n->next) out.push_back(n);
  return out;
}

EnemyNode* AddNode(BYTE kind, float x, float y, float z, int hp, float radius) {
  EnemyNode* n = NewEnemyNode();
  n->world = At(x, y, z);
  n->kind = kind;
  n->hp = hp;
  n->radius = radius;
  // An empty step keeps such a node where the test put it.
  if (kind >= kEnemyBossPart) n->update = [](EnemyNode*, CPlayerCraft*) {};
  g_EnemyList->AddEnemy(g_EnemyList, n);
  return n;
}

int CountTasks(TaskFunc step) {
  int count = 0;
  for (TaskNode* n = g_TaskList->head->next; n && n != g_TaskList->tail; n = n->next)
    if (n->fn == step) ++count;
  return count;
}

void RunTasks() { g_TaskList->RunTasks(g_TaskList); }

int UpdateEnemies() {
  int score = 0;
  g_EnemyList->UpdateAll(g_EnemyList, &g_Player, &score);
  return score;
}

void World::SetUp() {
  // A fixed seed makes the sequence of rand the same in each test.
  srand(1);
  g_TaskList = NewTaskList();
  g_EnemyList = NewEnemyManager();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  PlaceCamera(identity);
  g_Player.Reset();
  g_PlayerShots.Clear();
  g_PlayerMissiles.Reset();
  g_SpriteItems.clear();
  memset(&g_StageState, 0, sizeof(g_StageState));
}

void World::TearDown() {
  if (g_EnemyList) g_EnemyList->Destroy(g_EnemyList);
  g_EnemyList = nullptr;
  if (g_TaskList) g_TaskList->Release(g_TaskList);
  g_TaskList = nullptr;
  g_SpriteItems.clear();
  // The missiles hold pointers to enemy nodes, which must not outlive the list destroyed above.
  g_PlayerMissiles.Reset();
}

}  // namespace playtest
