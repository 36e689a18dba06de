// The energy ball's shot: flight, burst and fragments.
#include "stage/energy_ball.h"

#include <cstdlib>
#include <cstring>

#include "stage/effects.h"
#include "stage/enemy_math.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

namespace {
// Runs one energy ball shot as a sequence driven by shotTimer. Zero is idle and Launch sets 1;
// Update then flies the sphere, scatters the fragments in the single update that reaches
// kEnergyBurstTime, and afterwards moves them and queues their sprites. Draw handles the sphere
// alone. Create has to run first, because the constructor sets no values.
constexpr float kDegree = 0.017453292f;
}

void EnergyBall::Create(IDirect3DDevice9* device, float radius) {
  sphere = nullptr;
  shotTimer = 0;
  memset(fragmentAges, 0, sizeof fragmentAges);
  memset(fragmentTextures, 0, sizeof fragmentTextures);
  for (int i = 0; i < kEnergyFragments; ++i) {
    fragmentVelocities[i] = D3DXVECTOR3(0, 0, 0);
    fragmentPositions[i] = D3DXVECTOR3(0, 0, 0);
  }
  memset(&world, 0, sizeof world);
  if (!device || FAILED(D3DXCreateSphere(device, radius, 6, 6, &sphere, nullptr))) {
    sphere = nullptr;
  }
}

void EnergyBall::ReleaseSphere() {
  if (sphere) sphere->Release();
  sphere = nullptr;
}

void EnergyBall::Launch(D3DXMATRIX matrix) {
  // A launch during a running shot is ignored, so the placement of a ball in flight is never
  // replaced.
  if (shotTimer != 0) return;
  world = matrix;
  shotTimer = 1;
}

void EnergyBall::Update(CPlayerCraft*) {
  // The timer ends at 501, and the update after that turns it back to 0 and does nothing else.
  if (shotTimer > kEnergyShotLength) shotTimer = 0;
  if (shotTimer == 0) return;
  shotTimer += 1;

  // The timer is 2 to 49 here, which gives 48 moves of 8 units, 384 in all.
  if (shotTimer < kEnergyBurstTime) {
    D3DXMATRIX spin, step, m;
    D3DXMatrixRotationZ(&spin, 20.0f * kDegree);
    D3DXMatrixTranslation(&step, 0, 0, 8.0f);
    D3DXMatrixMultiply(&m, &spin, &step);
    // Multiplying on the left applies spin and step in the ball's own frame; the spin is about Z,
    // so it does not bend the path.
    D3DXMatrixMultiply(&world, &m, &world);
    return;
  }

  const D3DXVECTOR3 at = PositionOf(world);
  if (shotTimer == kEnergyBurstTime) {
    const D3DXVECTOR3 forward(world._31 * 5.0f, world._32 * 5.0f, world._33 * 5.0f);
    for (int i = 0; i < kEnergyFragments; ++i) {
      fragmentTextures[i] = static_cast<BYTE>(rand() % 10 + 24);
      fragmentPositions[i] = at;
      const float roll = static_cast<float>(rand() % 360);
      const float pitch = static_cast<float>(rand() % 360);
      const float yaw = static_cast<float>(rand() % 360);
      D3DXMATRIX turn;
      D3DXMatrixRotationYawPitchRoll(&turn, yaw * kDegree, pitch * kDegree, roll * kDegree);
      // The matrix is a pure rotation, so each velocity keeps the length of forward, 5 units per
      // update for an unscaled world.
      D3DXVec3TransformCoord(&fragmentVelocities[i], &forward, &turn);
      // Age 1 marks a fragment in flight, while 0 makes the loop below skip it.
      fragmentAges[i] = 1;
    }
    StartExplosion(0, 5.0f, at);
    return;
  }

  for (int i = 0; i < kEnergyFragments; ++i) {
    if (fragmentAges[i] == 0) continue;
    fragmentPositions[i] += fragmentVelocities[i];
    if (IsSphereInFrustum(&g_ViewFrustum, &fragmentPositions[i], 2.0f)) {
      SpriteItem item;
      memset(&item, 0, sizeof item);
      item.texture = g_TextureManager.GetTexture(fragmentTextures[i]);
      item.colour = 0xFFFFFF00;
      item.pointSize = 15.0f;
      item.mode = kSpritePoint;
      D3DXMatrixTranslation(&item.world, fragmentPositions[i].x, fragmentPositions[i].y,
                            fragmentPositions[i].z);
      g_SpriteQueue.Add(item);
    }
    fragmentAges[i] += 1;
    // The last fragments go out at timer 250; the rest of the count only holds back the next
    // launch.
    if (fragmentAges[i] > 200) fragmentAges[i] = 0;
  }
}

void EnergyBall::Draw(IDirect3DDevice9* device) {
  if (!sphere || shotTimer >= kEnergyBurstTime) return;
  const D3DXVECTOR3 at = PositionOf(world);
  if (!IsSphereInFrustum(&g_ViewFrustum, &at, 20.0f)) return;
  device->SetTransform(D3DTS_WORLD, &world);
  sphere->DrawSubset(0);
}
