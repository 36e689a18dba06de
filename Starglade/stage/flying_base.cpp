// The balloon carrier (kind 3): launches ZAKO2 fighters, sinks for 600 steps once its hit
// points fall below 0, and bursts when it is removed.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_file.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

namespace {
// Supplies the callbacks of the carrier, with their state in its FlyingBaseRecord. Update launches
// fighters, turns the propellers and, through sinkTimer, runs the descent: 0 is afloat, and from 1
// on it counts sinking steps until dead is set. The enemy list then calls Destroyed for the final
// explosions. Draw compares hp with the lastHp it stored on its previous call to show a hit.
constexpr int kLaunchBelow = 70;
constexpr int kLaunchInterval = 50;
constexpr int kMaxLaunches = 40;
constexpr DWORD kSinkSteps = 600;
constexpr int kTexWaterRing = 56;

D3DMATERIAL9 BlackMaterial() {
  D3DMATERIAL9 m;
  memset(&m, 0, sizeof(m));
  m.Diffuse.a = 1.0f;
  return m;
}
}  // namespace

void FlyingBase_Update(EnemyNode* node, CPlayerCraft* player) {
  FlyingBaseRecord* r = static_cast<FlyingBaseRecord*>(node->extra);
  if (!r) return;
  D3DXVECTOR3 p = PositionOf(node->world);
  // Exactly 0 hit points still counts as afloat. The test for timer 0 keeps the descent from
  // starting over.
  if (node->hp < 0 && r->sinkTimer == 0) r->sinkTimer = 1;
  // The timer reaches 601 after 600 sinking steps. The rest of this update still runs before the
  // list removes the node.
  if (r->sinkTimer > kSinkSteps) node->dead = 1;
  // Launch, afloat or sinking.
  int alive = r->zako2Count ? *r->zako2Count : 0;
  // A launch leaves the timer at 1 by the end of its update, so the next one comes 51 updates
  // later at the earliest.
  if (alive < kLaunchBelow && r->launchTimer > kLaunchInterval &&
      r->launchedCount < kMaxLaunches) {
    D3DXMATRIX behind;
    D3DXMatrixTranslation(&behind, 0.0f, 0.0f, -10.0f);
    // The offset is applied before the carrier's matrix, so it is 10 units back along the
    // carrier's own Z axis.
    behind = behind * node->world;
    SpawnEnemy(kEnemyZako2, behind._41, behind._42, behind._43, 1.0f, 180.0f);
    r->launchTimer = 0;
    r->launchedCount += 1;
  }
  if (r->sinkTimer != 0) {
    D3DXMATRIX dip, drift;
    D3DXMatrixRotationX(&dip, 0.08f * kDegToRad);
    D3DXMatrixTranslation(&drift, 0.0f, 0.0f, 0.03f);
    // The small steps add up in the carrier's own frame: over 600 steps the nose turns by 48
    // degrees and the hull advances 18 units.
    node->world = (dip * drift) * node->world;
    D3DXVECTOR3 now = PositionOf(node->world);
    float z = (rand() % 300 - 160) / 10.0f;
    float y = (rand() % 300 - 160) / 10.0f;
    float x = (rand() % 280 - 140) / 10.0f;
    D3DXVECTOR3 q = now + D3DXVECTOR3(x, y, z);
    // Every fifteenth step explodes, 40 times in a full descent, up to 16 units off along each
    // axis.
    if (r->sinkTimer % 15 == 0) StartExplosion(0, 1.0f, q);
    if (r->sinkTimer == 1) {
      static const float kRect[4] = {0.0f, 0.0f, 128.0f, 128.0f};
      StartSpriteEffect(kRect, 90.0f, 0, 1, 0, kTexWaterRing, 50, 5, 1.3f, 0.05f, now);
    }
    if (r->sinkTimer == 50) PlayOnce(r->sound);
    if (r->sound) {
      LONG volume = 0;
      GetDistanceVolume(&p, &volume);
      r->sound->SetVolume(volume);
    }
    r->sinkTimer += 1;
  }
  r->propAngle += 20.0f;
  // One subtraction is enough, since a step adds only 20 degrees; a full turn takes 18 updates.
  if (r->propAngle >= 360.0f) r->propAngle -= 360.0f;
  if (r->launchTimer < 255) r->launchTimer += 1;
}

void FlyingBase_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  FlyingBaseRecord* r = static_cast<FlyingBaseRecord*>(node->extra);
  if (!r) return;
  D3DXVECTOR3 n = PositionOf(node->world);
  if (IsSphereInFrustum(&g_ViewFrustum, &n, node->radius + 5.0f)) {
    const D3DMATERIAL9 black = BlackMaterial();
    D3DXMATRIX hull;
    D3DXMatrixScaling(&hull, 1.03f, 1.03f, 1.03f);
    hull = hull * node->world;
    device->SetTransform(D3DTS_WORLD, &hull);
    // Culling the faces that normally show leaves the far side of the enlarged black hull, which
    // appears as an outline around the model drawn next.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    if (node->model) node->model->DrawWithMaterial(device, black);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTransform(D3DTS_WORLD, &node->world);
    if (node->model) {
      if (r->lastHp == node->hp)
        node->model->Draw(device);
      else
        node->model->DrawWithMaterial(device, black);  // the hit flash
    }
    for (float x : {-5.2f, 5.2f}) {
      D3DXMATRIX spin, offset;
      D3DXMatrixRotationZ(&spin, r->propAngle * kDegToRad);
      D3DXMatrixTranslation(&offset, x, -4.41f, -1.71f);
      // Spin comes first so that the propeller turns about its own centre before it is moved to
      // its mount.
      D3DXMATRIX m = spin * offset * node->world;
      D3DXVECTOR3 at = PositionOf(m);
      if (!IsSphereInFrustum(&g_ViewFrustum, &at, 6.0f)) continue;
      device->SetTransform(D3DTS_WORLD, &m);
      if (r->propMesh) r->propMesh->Draw(device);
    }
  }
  // Stored even when the carrier is out of view, so an unseen hit does not flash later.
  r->lastHp = node->hp;
}

void FlyingBase_Destroyed(EnemyNode* node, CPlayerCraft* player) {
  D3DXVECTOR3 n = PositionOf(node->world);
  PlayAt(StageSound(kSoundExplode2), n);
  StartExplosion(0, 3.0f, n);
  // Nine smaller explosions land within 20 units on each axis, with three sparks apiece, 27 in
  // all.
  for (int i = 0; i < 9; ++i) {
    float z = (rand() % 400 - 200) / 10.0f;
    float y = (rand() % 400 - 200) / 10.0f;
    float x = (rand() % 400 - 200) / 10.0f;
    D3DXVECTOR3 q = n + D3DXVECTOR3(x, y, z);
    StartExplosion(0, 1.0f, q);
    for (int k = 0; k < 3; ++k) StartSpark(0, static_cast<unsigned int>(rand() % 30), 4, player, q);
  }
}
