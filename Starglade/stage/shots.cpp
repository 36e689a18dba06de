// The straight-shot pool: 50 slots, a 6-update cool-down, 4.5 units per update, 101 updates
// of life, hit tests against a sphere and against an enemy node.
#include "stage/shots.h"

#include <stdlib.h>
#include <string.h>

#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Runs the player's straight shots in parallel arrays indexed by slot. Fire takes the first free
// slot, Update moves, draws and expires the shots, and the two hit tests free the slot of a shot
// that lands. active, age and count have to change together, since Update skips its loop when
// count is 0. The hit tests go by age, so a new shot can hit only after its first Update.
ShotPool g_PlayerShots;

namespace {
constexpr int kCooldown = 6;
constexpr float kMuzzleOffset = 2.0f;
constexpr float kShotSpeed = 4.5f;
constexpr int kShotLife = 100;
constexpr float kHitMargin = 0.6f;
constexpr signed char kGunKind = 14;
constexpr signed char kBoss1Kind = 69;
constexpr int kHitSparkTexture = 71;

}  // namespace

ShotPool::ShotPool() { Clear(); }

void ShotPool::Clear() {
  count = 0;
  memset(kind, 0, sizeof(kind));
  memset(age, 0, sizeof(age));
  memset(matrix, 0, sizeof(matrix));
  memset(active, 0, sizeof(active));
  cooldown = 0;
}

void ShotPool::Fire(const D3DXMATRIX* muzzle, signed char shotKind) {
  if (cooldown != 0) return;
  int slot = 0;
  while (slot < kShotSlots && active[slot]) ++slot;
  // With the pool full nothing is fired and the cool-down is not started, so the next call can try
  // again at once.
  if (slot == kShotSlots) return;
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 0.0f, 0.0f, kMuzzleOffset);
  // This kind flies exactly along the muzzle; the others get a random roll and up to 1 degree of
  // pitch and yaw either way.
  if (shotKind == kGunKind) {
    matrix[slot] = t * *muzzle;
  } else {
    int roll = rand() % 360;
    int pitch = rand() % 3 - 1;
    int yaw = rand() % 3 - 1;
    D3DXMATRIX r;
    D3DXMatrixRotationYawPitchRoll(&r, yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad);
    // The rotation comes before the offset, so scattered shots still start at the same point 2
    // units ahead and differ only in direction.
    matrix[slot] = r * t * *muzzle;
  }
  age[slot] = 0;
  active[slot] = 1;
  kind[slot] = shotKind;
  ++count;
  cooldown = kCooldown;
}

void ShotPool::Update() {
  // Counted down before the early return, so the gun recovers even with no shot in flight.
  if (cooldown > 0) --cooldown;
  if (count == 0) return;
  D3DXMATRIX step;
  D3DXMatrixTranslation(&step, 0.0f, 0.0f, kShotSpeed);
  for (int i = 0; i < kShotSlots; ++i) {
    if (!active[i]) continue;
    ++age[i];
    // The step is applied in the shot's own frame, which carries it along its own Z axis.
    matrix[i] = step * matrix[i];
    D3DXVECTOR3 position = PositionOf(matrix[i]);
    SpriteItem item;
    memset(&item, 0, sizeof(item));
    if (kind[i] == kGunKind || kind[i] == kBoss1Kind) {
      D3DXVECTOR3 axis(matrix[i]._31, matrix[i]._32, matrix[i]._33);
      D3DXMATRIX billboard, scale;
      // The third row is the line of flight; the quad is built around it and then scaled longest
      // along Y.
      BuildAxisBillboard(&billboard, &axis, &position);
      D3DXMatrixScaling(&scale, 0.01f, 0.07f, 0.008f);
      item.world = scale * billboard;
      item.mode = kSpriteQuad;
    } else {
      item.world = matrix[i];
      item.pointSize = 1.3f;
      item.mode = kSpritePoint;
    }
    if (IsSphereInFrustum(&g_ViewFrustum, &position, 0.2f)) {
      item.left = 0.0f;
      item.top = 0.0f;
      item.right = 64.0f;
      item.bottom = 64.0f;
      item.colour = 0xFFFFFFFF;
      // The shot's kind doubles as its texture index.
      item.texture = g_TextureManager.GetTexture(kind[i]);
      g_SpriteQueue.Add(item);
    }
    // Age reaches 101 in the last update, after 101 * 4.5 = 454.5 units, and the shot is still
    // drawn in that update.
    if (age[i] > kShotLife) {
      active[i] = 0;
      age[i] = 0;
      --count;
    }
  }
}

BOOL ShotPool::HitTestSphere(D3DXVECTOR3 centre, float radius) {
  for (int i = 0; i < kShotSlots; ++i) {
    // Age 0 covers both a free slot and a shot that has not moved yet.
    if (age[i] == 0) continue;
    if (radius + kHitMargin > DistanceBetween(centre, PositionOf(matrix[i]))) {
      active[i] = 0;
      age[i] = 0;
      --count;
      // Only the first shot in range is used up; others wait for a later call.
      return 1;
    }
  }
  return 0;
}

BOOL ShotPool::HitTestNode(EnemyNode* node) {
  D3DXVECTOR3 centre = PositionOf(node->world);
  for (int i = 0; i < kShotSlots; ++i) {
    if (age[i] == 0) continue;
    D3DXVECTOR3 position = PositionOf(matrix[i]);
    // In this negated form a distance that is NaN counts as a miss.
    if (!(node->radius + kHitMargin > DistanceBetween(centre, position))) continue;
    // Large, irregular targets also need the shot's ray to meet their mesh. A part whose
    // mesh did not load keeps the sphere test alone, so it stays shootable.
    if (node->kind >= kEnemyFlyingBase && node->model && node->model->mesh &&
        !RayHitsMesh(&matrix[i], &node->world, node->model->mesh)) {
      continue;
    }
    CMeshObject spark;
    spark.ResetMatrix();
    spark.Translate(position.x, position.y, position.z);
    spark.AlignForwardTo(&g_Camera.world);
    D3DXMATRIX scale, spin;
    D3DXMatrixScaling(&scale, 0.1f, 0.1f, 0.1f);
    D3DXMatrixRotationZ(&spin, (rand() % 360) * kDegToRad);
    SpriteItem item;
    memset(&item, 0, sizeof(item));
    // Scale and spin come before the placement, so the spark turns about its own origin at the
    // point of impact.
    item.world = scale * spin * spark.world;
    item.right = 64.0f;
    item.bottom = 64.0f;
    item.colour = 0xFFFFFFFF;
    item.texture = g_TextureManager.GetTexture(kHitSparkTexture);
    item.mode = kSpriteQuad;
    g_SpriteQueue.Add(item);
    // Freeing the slot here keeps the same shot from hitting the next node tested in this frame.
    active[i] = 0;
    age[i] = 0;
    --count;
    return 1;
  }
  return 0;
}
