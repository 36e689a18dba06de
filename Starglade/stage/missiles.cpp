// The player's homing missiles: lock-on collection, launch, drift, homing with swerves, hit
// test, fireworks and smoke trails.
#include "stage/missiles.h"

#include <stdlib.h>
#include <string.h>

#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Flies the player's missiles in eight fixed slots and keeps the list of locked enemies.
// CollectTargets fills targets from the enemy list, Launch starts a slot, and Update drifts,
// steers, hit-tests and ends each missile and queues its smoke. A slot's age decides its phase:
// below kDrift it drifts, then it homes, and above kLife it ends, which kEnded forces early.
// Update also empties targets, so locks have to be collected again after it before they can be
// drawn or used.
HomingMissiles g_PlayerMissiles;

namespace {
constexpr float kStartPoints[kMissileSlots][2] = {{1.0f, 0.8f},  {1.0f, 0.4f},  {1.0f, 0.0f},
                                                  {1.0f, -0.4f}, {1.0f, -0.8f}, {-1.0f, 0.4f},
                                                  {-1.0f, 0.8f}, {-1.0f, 0.0f}};
constexpr int kDrift = 40;
constexpr float kHomingSpeed = 3.0f;
constexpr float kTurnLimit = 4.5f;
constexpr int kLife = 400;
constexpr int kEnded = 550;
constexpr int kDamage = 450;
constexpr int kTexFirework = 23;
constexpr int kTexLock = 22;

// The window is a 240 by 240 square centred on (320, 240), with its edges excluded. An enemy at 0
// hit points cannot be locked.
bool InLockWindow(const EnemyNode* n) {
  return n->screen.x > 200.0f && n->screen.x < 440.0f && n->screen.y > 120.0f &&
         n->screen.y < 360.0f && n->screen.z > 0.0f && n->screen.z < 500.0f && n->hp > 0;
}

void Burst(const D3DXVECTOR3& at) {
  static const float kRect[4] = {0.0f, 0.0f, 256.0f, 248.0f};
  StartExplosion(1, 0.6f, at);
  BYTE colour = static_cast<BYTE>(rand() % 5);
  StartSpriteEffect(kRect, 0.0f, 0, 1, 1, kTexFirework, 100, colour, 0.3f, 0.03f, at);
  // Three smaller fireworks follow, each up to 12.5 units from the hit along each axis.
  for (int i = 0; i < 3; ++i) {
    float z = (rand() % 250 - 125) / 10.0f;
    float y = (rand() % 250 - 125) / 10.0f;
    float x = (rand() % 250 - 125) / 10.0f;
    BYTE small = static_cast<BYTE>(rand() % 5);
    StartSpriteEffect(kRect, 0.0f, 0, 1, 1, kTexFirework, 100, small, 0.1f, 0.01f,
                      at + D3DXVECTOR3(x, y, z));
  }
}

void QueueSmoke(const D3DXVECTOR3* trail) {
  IDirect3DTexture9* smoke = nullptr;
  bool looked = false;
  // Entry 0 is the missile's current position, so smoke starts one step behind it.
  for (int k = 1; k < 20; ++k) {
    if (!IsSphereInFrustum(&g_ViewFrustum, &trail[k], 1.5f)) continue;
    // The texture is looked up once per trail, and only when some puff is in view.
    if (!looked) {
      smoke = g_TextureManager.FindTexture("k1.png");
      looked = true;
    }
    CMeshObject puff;
    puff.ResetMatrix();
    puff.Translate(trail[k].x, trail[k].y, trail[k].z);
    puff.AlignForwardTo(&g_Camera.world);
    // Puffs grow with age, from 0.0025 at k = 1 to 0.0115 at k = 19.
    float s = k * 0.01f / 20.0f + 0.002f;
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, s, s, s);
    SpriteItem item;
    memset(&item, 0, sizeof(item));
    item.right = 188.0f;
    item.bottom = 184.0f;
    item.texture = smoke;
    // Alpha falls as the puff ages: 255 - 12 = 243 at k = 1 and 255 - 242 = 13 at k = 19.
    item.colour = (static_cast<DWORD>(255 - k * 255 / 20) << 24) | 0xFFFFFF;
    item.world = scale * puff.world;
    item.mode = kSpriteQuad;
    g_SpriteQueue.Add(item);
  }
}

void DrawMarker(ID3DXSprite* sprite, IDirect3DTexture9* texture, const EnemyNode* n,
                D3DCOLOR colour) {
  D3DXVECTOR2 scaling(0.5f, 0.5f);
  D3DXVECTOR2 at(n->screen.x - 8.0f, n->screen.y - 8.0f);
  sprite->Draw(texture, nullptr, &scaling, nullptr, 0.0f, &at, colour);
}
}  // namespace

HomingMissiles::HomingMissiles() {
  memset(targets, 0, sizeof(targets));
  for (MissileSlot& s : slots) {
    s.age = 0;
    s.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&s.world);
    memset(s.trail, 0, sizeof(s.trail));
  }
  // Must be set before Reset, which clears the sound pointers only on this first call.
  firstReset = 1;
  Reset();
}

// Ends every missile and lock but keeps the loaded sounds. Matrices and trails stay as they are,
// because Launch rewrites them.
void HomingMissiles::Reset() {
  inFlight = 0;
  lockCount = 0;
  for (MissileSlot& s : slots) {
    s.active = 0;
    s.target = nullptr;
    if (firstReset) s.sound = nullptr;
  }
  firstReset = 0;
}

void HomingMissiles::ForgetTarget(const EnemyNode* node) {
  if (!node) return;
  for (EnemyNode*& t : targets)
    if (t == node) t = nullptr;
  for (MissileSlot& s : slots)
    if (s.target == node) s.target = nullptr;
}

// Goes round the list until eight locks are filled, so a few enemies share them: with A, B and C
// in the window the result is A B C A B C A B.
void HomingMissiles::CollectTargets(EnemyNode* first) {
  memset(targets, 0, sizeof(targets));
  lockCount = 0;
  EnemyNode* n = first;
  for (;;) {
    if (lockCount > 7) break;
    if (!n) {
      n = first;
      // A full pass without a lock ends the search; without this test the loop would never finish
      // when nothing is in the window.
      if (lockCount == 0 || !n) break;
    }
    if (InLockWindow(n)) targets[lockCount++] = n;
    n = n->next;
  }
}

void HomingMissiles::Launch(const D3DXMATRIX* craft, EnemyNode* target, int s, float speed) {
  if (s < 0 || s >= kMissileSlots) return;
  MissileSlot& m = slots[s];
  if (m.active) return;
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, kStartPoints[s][0], kStartPoints[s][1], 0.0f);
  // The start point is an offset in the craft's own frame, so it turns with the craft.
  m.world = t * *craft;
  m.age = 0;
  m.active = 1;
  m.target = target;
  m.velocity = D3DXVECTOR3(0.0f, 0.0f, speed + 0.1f);
  D3DXVECTOR3 start = PositionOf(m.world);
  // Filling the whole trail with the start keeps smoke from appearing along the slot's previous
  // flight.
  for (D3DXVECTOR3& p : m.trail) p = start;
  inFlight += 1;
}

void HomingMissiles::Update() {
  for (int i = 0; i < kMissileSlots; ++i) {
    // Runs for idle slots too, so one pass clears the complete lock list.
    targets[i] = nullptr;
    MissileSlot& m = slots[i];
    if (!m.active) continue;
    // 3. Drift.
    if (m.age < kDrift) {
      // The first step picks a random sideways direction that the whole drift keeps: 40 steps of
      // 0.05 move the missile 2 units off its line.
      if (m.age == 0) {
        D3DXMATRIX r;
        D3DXMatrixRotationZ(&r, (rand() % 360) * kDegToRad);
        D3DXVECTOR3 up(0.0f, 1.0f, 0.0f), dir;
        D3DXVec3TransformNormal(&dir, &up, &r);
        m.velocity.x = 0.05f * dir.x;
        m.velocity.y = 0.05f * dir.y;
      }
      m.age += 1;
    } else if (!m.target) {
      // kEnded is above kLife, so the end-of-life step further down closes the slot in this same
      // pass.
      m.age = kEnded;  // 4.1: no target (never had one, or it was removed)
    } else {
      // 4. Homing.
      if (m.age == 60) m.age += rand() % 20;
      D3DXVECTOR3 goal = PositionOf(m.target->world);
      float d = DistanceBetween(goal, PositionOf(m.world));
      D3DXMATRIX turn;
      // Every twelfth step from 48 to 288 swerves; the other homing steps turn toward the target.
      if (m.age % 12 == 0 && m.age < 300) {
        int r = rand() % 3;
        int yaw = 0, pitch = 0, roll = 0;
        // Far away or early in flight the swerve is wide: pitch -20 to -64 degrees, or yaw or roll
        // -100 to 259.
        if (d > 300.0f || m.age < 100) {
          if (r == 0) pitch = -(rand() % 45) - 20;
          if (r == 1) yaw = rand() % 360 - 100;
          if (r == 2) roll = rand() % 360 - 100;
        } else if (d >= 80.0f) {
          // At middle range the swerve is -50 to -1 degrees about one axis. Nearer than 80 units
          // no angle is set, so the missile flies straight on for this step.
          int v = rand() % 50 - 50;
          if (r == 0) pitch = v;
          if (r == 1) yaw = v;
          if (r == 2) roll = v;
        }
        D3DXMatrixRotationYawPitchRoll(&turn, yaw * kDegToRad, pitch * kDegToRad,
                                       roll * kDegToRad);
      } else {
        float cosine = 0.0f;
        BuildTurnTowardRotation(&turn, &m.world, goal, kTurnLimit, &cosine);
      }
      m.world = turn * m.world;
      // Velocity is in the missile's own frame, so this replaces the drift with pure forward
      // flight.
      m.velocity = D3DXVECTOR3(0.0f, 0.0f, kHomingSpeed);
      m.age += 1;
    }
    // 5. Move.
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, m.velocity.x, m.velocity.y, m.velocity.z);
    m.world = move * m.world;
    D3DXVECTOR3 position = PositionOf(m.world);
    // 6. Hit test. A target whose mesh did not load is hit on its sphere alone.
    if (m.target) {
      EnemyNode* t = m.target;
      // The cheap sphere test comes first, and the mesh is tested only for missiles already close.
      if (DistanceBetween(PositionOf(t->world), position) < t->radius + 1.5f &&
          (!t->model || !t->model->mesh || RayHitsMesh(&m.world, &t->world, t->model->mesh))) {
        Burst(position);
        // Ends the missile in this pass, so it cannot damage the target twice.
        m.age = kEnded;
        t->hp -= kDamage;
        PlayAt(m.sound, position);
      }
    }
    // 7. End of life.
    if (m.age > kLife) {
      m.active = 0;
      m.age = 0;
      EnemyNode* t = m.target;
      // Once the target is below 0 hit points, the other missiles chasing it end as well, without
      // a burst. Each one lowers inFlight, which has to match the number of active slots.
      if (t && t->hp < 0) {
        for (int j = 0; j < kMissileSlots; ++j) {
          MissileSlot& o = slots[j];
          if (j == i || !o.active || o.target != t) continue;
          o.active = 0;
          o.age = 0;
          o.target = nullptr;
          inFlight -= 1;
        }
      }
      m.target = nullptr;
      inFlight -= 1;
    }
    // 8, 9. Trail and smoke, also in the step that ends the missile.
    for (int k = 19; k > 0; --k) m.trail[k] = m.trail[k - 1];
    m.trail[0] = position;
    QueueSmoke(m.trail);
  }
}

void HomingMissiles::DrawMissiles(IDirect3DDevice9* device, CXMesh* mesh) {
  for (MissileSlot& m : slots) {
    D3DXVECTOR3 position = PositionOf(m.world);
    if (!m.active || !IsSphereInFrustum(&g_ViewFrustum, &position, 1.0f)) continue;
    device->SetTransform(D3DTS_WORLD, &m.world);
    if (mesh) mesh->Draw(device);
  }
}

// Locks are marked yellow and the targets of missiles in flight red. Enemies behind the camera or
// out of hit points get no marker.
void HomingMissiles::DrawLockMarkers(ID3DXSprite* sprite) {
  if (!sprite) return;
  IDirect3DTexture9* lock = g_TextureManager.GetTexture(kTexLock);
  if (!lock) return;
  for (EnemyNode* t : targets) {
    if (t && t->screen.z > 0.0f && t->hp > 0) DrawMarker(sprite, lock, t, 0xFFFFFF00);
  }
  for (const MissileSlot& m : slots) {
    const EnemyNode* t = m.target;
    if (t && t->screen.z > 0.0f && t->hp > 0) DrawMarker(sprite, lock, t, 0xFFFF0000);
  }
}
