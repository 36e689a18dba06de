// The airship's death: the circling camera, the craft's fly-by toward it, the explosion ring
// and fireworks, the break-up at frame 550 with the sinking propeller, and the clear.
#include <cstdlib>

#include "stage/boss3.h"
#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy_math.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

namespace {

// Plays the airship's death as the stage's hooks, working on the record in currentBoss. Each
// update places the camera around the tree's root, steers the craft toward it, adds explosions and
// refreshes the tree; the draw then shows whichever parts are still visible. frameCounter is the
// timeline and grows by one per update, so a test for a single frame succeeds once. The last step
// restores the craft's boost and clears the hooks.
constexpr float kDegree = 0.017453292f;

BigFlyRecord* Boss() { return static_cast<BigFlyRecord*>(g_StageState.currentBoss); }

}  // namespace

void BigFlyDeathEvent_Update(IDirect3DDevice9* device) {
  BigFlyRecord* r = Boss();
  TreeData* tree = r->model;
  TreeNode* root = tree->root;
  TreeNode* body = r->parts[kBigFlyBody];
  TreeNode* propeller = r->parts[kBigFlyPropeller];
  CPlayerCraft* craft = r->craft;
  const int t = r->frameCounter;
  const D3DXVECTOR3 r0 = PositionOf(root->world);

  g_Camera.ResetMatrix();
  g_Camera.Translate(0, 0, -330.0f);
  g_Camera.RotateX(40.0f);
  g_Camera.RotateY(g_StageState.cutAngle);
  D3DXMatrixMultiply(&g_Camera.world, &g_Camera.world, &root->world);
  g_Camera.ApplyView(device);
  g_Camera.ApplyProjection(device);
  g_StageState.cutAngle += 0.1f;

  const D3DXVECTOR3 eye = PositionOf(g_Camera.world);
  D3DXVECTOR3 away = eye - r0;
  D3DXVec3Normalize(&away, &away);
  // A point 4 units from the eye on the side of the airship, so the craft heads for a spot before
  // the lens and not the lens itself.
  const D3DXVECTOR3 aim = eye - 4.0f * away;
  D3DXVECTOR3 c;
  craft->GetPosition(&c);
  const float d = DistanceBetween(eye, c);
  if (d > 8.0f && g_FlybyLatch == 0) {
    D3DXMATRIX turn;
    float cosine;
    BuildTurnTowardRotation(&turn, &craft->world, aim, 360.0f, &cosine);
    D3DXMatrixMultiply(&craft->world, &turn, &craft->world);
    craft->AddSpeed(0.011f);
    craft->boosting = 1;
  } else {
    // Once within 8 units the craft is never steered again, even when the distance grows, and
    // flies straight on.
    g_FlybyLatch = 1;
  }
  craft->AddRoll(0.3f);

  if (t < 600 && (d < 70.0f || g_FlybyLatch == 1) && t % 6 == 0) {
    for (D3DXVECTOR3& dir : r->ringDirections) {
      // The vectors grow in place, 1.3, 1.69, 2.197 and so on, so each burst forms a wider ring
      // around the root.
      dir *= 1.3f;
      D3DXVECTOR3 at;
      D3DXVec3TransformCoord(&at, &dir, &root->world);
      StartExplosion(0, 6.0f, at);
    }
  }

  if (body->meshLoaded && t % 12 == 0) {
    D3DXVECTOR3 p = r0;
    p.z += rand() % 200 - 100;
    p.y += rand() % 200 - 100;
    p.x += rand() % 200 - 100;
    StartExplosion(1, 4.0f, p);
    const float rect[4] = {0, 0, 256, 248};
    const BYTE colour = static_cast<BYTE>(rand() % 5);
    StartSpriteEffect(rect, 0, 0, 1, 1, 23, 100, colour, 1.3f, 0.08f, p);
  }

  if (t == 550) {
    for (TreeNode* part : r->parts) {
      part->meshLoaded = 0;
      StartExplosion(0, 16.0f, PositionOf(part->world));
    }
    // The loop hid the propeller with the rest; it alone is shown again.
    propeller->meshLoaded = 1;
    propeller->local._42 += 20.0f;
  }

  D3DXMATRIX spin;
  D3DXMatrixRotationY(&spin, 10.0f * kDegree);
  D3DXMatrixMultiply(&propeller->local, &spin, &propeller->local);
  // The hidden body is the signal to sink: from frame 550 to 1001 that makes 452 steps, or 45.2
  // units in the parent's space.
  if (!body->meshLoaded) propeller->local._42 -= 0.1f;

  tree->UpdateMatrices(&tree->root);

  if (t > 1000) {
    // The jet and gun nodes see this in their next update and mark themselves dead.
    r->detached = 1;
    craft->boostGauge = r->savedBoost;
    craft->boosting = 0;  // the burner goes off with the scene: the gauge stays as it was
    g_StageState.updateHook = nullptr;
    g_StageState.drawHook = nullptr;
    g_StageState.cutAngle = 0;
    g_StageState.state = kStageCleared;
  }
  r->frameCounter += 1;
}

void BigFlyDeathEvent_Draw(IDirect3DDevice9* device) {
  BigFlyRecord* r = Boss();
  r->model->DrawOutlined(&r->model->root, device, 1.03f, 1);
}
