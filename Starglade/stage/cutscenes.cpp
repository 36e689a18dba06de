// The stage intro and the game-over cut-scenes.
#include "stage/cutscenes.h"

#include <stdio.h>
#include <stdlib.h>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/task_list.h"

namespace {
// Moves the camera through the stage intro and the craft through its last dive. The intro hook
// frames the enemies until enough of kind 1 are alive, then installs the orbit hook, which clears
// updateHook and cutAngle when its sweep ends; the game-over hook leaves updateHook alone. Both
// intro hooks fetch their nodes through FirstNode on each call, which skips the sentinel head and
// gives null for a missing or empty list.
EnemyNode* FirstNode() {
  return g_EnemyList && g_EnemyList->head ? g_EnemyList->head->next : nullptr;
}

void Apply(IDirect3DDevice9* device) {
  g_Camera.ApplyView(device);
  g_Camera.ApplyProjection(device);
}

// The intro camera from the second node (a) and the first ZAKO1 (b); false when the two give
// no direction (the same node, the same place, or b's y axis along the line).
bool BuildIntroCamera(const D3DXMATRIX& a, const D3DXMATRIX& b, D3DXMATRIX* out) {
  D3DXVECTOR3 p(a._41, a._42, a._43);
  D3DXVECTOR3 q(b._41, b._42, b._43);
  D3DXVECTOR3 d = p - q;
  if (D3DXVec3LengthSq(&d) < 1e-12f) return false;
  D3DXVECTOR3 f;
  D3DXVec3Normalize(&f, &d);
  // f points from the eye back toward both nodes. With q = (0,0,0) and p = (0,0,10), d is
  // (0,0,10), the eye lands at (0,0,20) and f is (0,0,-1.5).
  f *= -1.5f;
  D3DXVECTOR3 eye = p + d;
  D3DXVECTOR3 yAxis(b._21, b._22, b._23);
  D3DXVECTOR3 xAxis;
  D3DXVec3Cross(&xAxis, &yAxis, &f);
  if (D3DXVec3LengthSq(&xAxis) < 1e-12f) return false;
  D3DXVec3Normalize(&xAxis, &xAxis);
  D3DXMatrixIdentity(out);
  out->_11 = xAxis.x, out->_12 = xAxis.y, out->_13 = xAxis.z;
  out->_21 = yAxis.x, out->_22 = yAxis.y, out->_23 = yAxis.z;
  out->_31 = f.x, out->_32 = f.y, out->_33 = f.z;
  out->_41 = eye.x, out->_42 = eye.y, out->_43 = eye.z;
  return true;
}
}  // namespace

void StageIntroEvent_Update(IDirect3DDevice9* device) {
  EnemyNode* first = FirstNode();
  if (!first) {
    fprintf(stderr, "[stage] no enemies: the intro is skipped\n");
    g_StageState.updateHook = nullptr;
    g_StageState.cutAngle = 0.0f;
    return;
  }
  EnemyNode* second = first->next;
  EnemyNode* zako1 = first;
  while (zako1 && zako1->kind != kEnemyZako1) zako1 = zako1->next;
  D3DXMATRIX camera;
  if (second && zako1 && BuildIntroCamera(second->world, zako1->world, &camera))
    g_Camera.world = camera;
  Apply(device);
  // FirstNode returned a node, so g_EnemyList cannot be null here.
  if (g_EnemyList->kindCount[kEnemyZako2] > 30)
    g_StageState.updateHook = StageIntroOrbitEvent_Update;
}

void StageIntroOrbitEvent_Update(IDirect3DDevice9* device) {
  float jy = (rand() % 14 - 7) / 1000.0f;
  float jx = (rand() % 14 - 7) / 1000.0f;
  EnemyNode* first = FirstNode();
  if (first) {
    g_Camera.ResetMatrix();
    g_Camera.Translate(jx, jy, -32.0f);
    g_Camera.RotateX(40.0f);
    g_Camera.RotateY(g_StageState.cutAngle);
    // The pose is built about the origin; this product carries it into the first node's space, so
    // the camera follows that node as it moves and turns.
    g_Camera.world = g_Camera.world * first->world;
  }
  Apply(device);
  g_StageState.cutAngle += 0.1f;
  if (g_StageState.cutAngle > 20.0f) {
    g_StageState.updateHook = nullptr;
    // Back to 0 so that a later orbit starts its sweep from the beginning.
    g_StageState.cutAngle = 0.0f;
  }
}

void GameOverEvent_Update(IDirect3DDevice9*) {
  D3DXMATRIX turn, roll;
  float cosine = 0.0f;
  BuildTurnTowardRotation(&turn, &g_Player.world, D3DXVECTOR3(0.0f, -5000.0f, 0.0f), 0.5f,
                          &cosine);
  g_Player.world = turn * g_Player.world;
  D3DXMatrixRotationZ(&roll, 3.0f * kDegToRad);
  // With roll on the left the craft turns about its own z axis and its position row stays
  // unchanged.
  g_Player.world = roll * g_Player.world;
  if (g_Player.hitTimer == 1) {
    DriftExplosionEffect* e = NewTaskRecord<DriftExplosionEffect>();
    if (!e) return;
    D3DXVECTOR3 at(g_Player.world._41, g_Player.world._42 - 4.0f, g_Player.world._43);
    InitDriftExplosionEffect(e, 0.1f, 3.0f, D3DXVECTOR3(0.0f, 0.01f, 0.0f), at);
    SpawnEffect(kEffectDriftExplosion, 1, e);
  }
}
