// The small enemy kinds 0 to 2: ZAKO1 formation fighters, ZAKO2 gun fighters and the idle
// ZAKO3.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

namespace {
constexpr int kTexFuseSpark = 57;
// Sideways (x) and lengthwise (z) offsets in the leader's own axes. Slots 0 and 1 are the inner
// and outer wing on the +x side, 2 and 3 on the -x side; WingmanStep relies on this pairing.
constexpr float kWingSlots[4][2] = {{5.0f, -5.0f}, {10.0f, -10.0f}, {-5.0f, -5.0f},
                                    {-10.0f, -10.0f}};

void ChargeStop() {
  IDirectSoundBuffer8* charge = StageSound(kSoundZ1Charge);
  if (charge) charge->Stop();
}

D3DMATERIAL9 GlowMaterial() {
  D3DMATERIAL9 m;
  memset(&m, 0, sizeof(m));
  m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m.Emissive = {1.0f, 0.0f, 0.0f, 1.0f};
  return m;
}

void QueueFuseSparks(const D3DXVECTOR3& at) {
  for (int i = 0; i < 3; ++i) {
    // Each component falls between -1.00 and -0.01, so the axis cannot have zero length.
    float z = (rand() % 100 - 100) / 100.0f;
    float y = (rand() % 100 - 100) / 100.0f;
    float x = (rand() % 100 - 100) / 100.0f;
    D3DXVECTOR3 axis(x, y, z);
    D3DXMATRIX billboard, scale;
    BuildAxisBillboard(&billboard, &axis, &at);
    D3DXMatrixScaling(&scale, 0.05f, 0.5f, 0.05f);
    SpriteItem item;
    memset(&item, 0, sizeof(item));
    item.world = scale * billboard;
    D3DXVECTOR3 p = PositionOf(item.world);
    if (!IsSphereInFrustum(&g_ViewFrustum, &p, 10.0f)) continue;
    item.right = 7.0f;
    item.bottom = 64.0f;
    item.colour = 0xFFFFFFFF;
    item.texture = g_TextureManager.GetTexture(kTexFuseSpark);
    item.mode = kSpriteQuadAdditive;
    g_SpriteQueue.Add(item);
  }
}

void Sparks(const D3DXVECTOR3& at, CPlayerCraft* player, bool white) {
  for (int i = 0; i < 5; ++i) {
    // The colour is drawn even when white ignores it, so both cases take the same number of values
    // from rand.
    BYTE colour = static_cast<BYTE>(rand() % 4);
    unsigned int start = static_cast<unsigned int>(rand() % 30);
    if (white)
      StartSpark(0, start, 4, player, at);
    else
      StartSpark(1, start, colour, player, at);
  }
}

void DrawMesh(IDirect3DDevice9* device, CXMesh* mesh, const D3DXMATRIX& world) {
  device->SetTransform(D3DTS_WORLD, &world);
  if (mesh) mesh->Draw(device);
}

void DrawMeshWith(IDirect3DDevice9* device, CXMesh* mesh, const D3DXMATRIX& world,
                  const D3DMATERIAL9& material) {
  device->SetTransform(D3DTS_WORLD, &world);
  if (mesh) mesh->DrawWithMaterial(device, material);
}

// Steers by distance: beyond 250 it rights itself and then circles, between 40 and 250 it turns
// towards the player, and nearer it flies straight on. Expects local as a unit vector in the
// node's axes, since its dot product goes to an arc cosine.
void LeaderStep(EnemyNode* node, Zako1Formation* r, float d, const D3DXVECTOR3& local) {
  D3DXMATRIX turn;
  if (d > 250.0f) {
    D3DXVECTOR3 u(node->world._21, node->world._22, node->world._23);
    D3DXVec3Normalize(&u, &u);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &u, &up);
    float cu = D3DXVec3Dot(&u, &up);
    // Any tilt of its up axis means a turn of at most 1 degree; only when upright does it circle,
    // 0.8 degrees an update.
    if (u.x > 0.001f || u.x < -0.001f || u.y < 1.0f || u.z > 0.001f || u.z < -0.001f) {
      float a = AcosDegrees(cu);
      if (a > 1.0f) a = 1.0f;
      RotationAboutAxis(&turn, axis, a);
    } else {
      D3DXMatrixRotationY(&turn, 0.8f * kDegToRad);
    }
    node->world = turn * node->world;
  } else if (d > 40.0f) {
    const D3DXVECTOR3 forward(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &forward, &local);
    float a = AcosDegrees(D3DXVec3Dot(&forward, &local));
    if (a > 1.5f) a = 1.5f;
    RotationAboutAxis(&turn, axis, a);
    node->world = turn * node->world;
  }
  float speed = d < 60.0f ? 0.6f : (d < 300.0f ? 0.8f : 1.0f);
  D3DXMATRIX move;
  // Multiplying on the left moves it along its own +Z, whichever way it points.
  D3DXMatrixTranslation(&move, 0.0f, 0.0f, speed);
  node->world = move * node->world;
  // Wingmen place themselves from this copy, so it must be written after the turn and the move.
  for (Zako1Formation* w : r->wings)
    if (w) w->leaderWorld = node->world;
  if (node->hp <= 0) {
    for (Zako1Formation* w : r->wings) {
      if (!w) continue;
      w->breakAway = 1;
      // The fuse goes along with the order to break away. After a leader's blast it is 30, so a
      // wingman's next update counts it to 31 and that wingman blasts too; a leader shot down with
      // fuse 0 takes its wingmen along without blasts.
      w->fuse = r->fuse;
    }
    r->breakAway = 1;
  }
}

// Has no steering of its own: the matrix is rebuilt from the leader's on each call.
void WingmanStep(EnemyNode* node, Zako1Formation* r) {
  Zako1Formation* leader = r->leader;
  int slot = -1;
  if (leader)
    for (int i = 0; i < 4; ++i)
      if (leader->wings[i] == r) slot = i;
  if (slot < 0) return;  // not (or no longer) in a formation: it keeps its place
  D3DXMATRIX offset;
  D3DXMatrixTranslation(&offset, kWingSlots[slot][0], 0.0f, kWingSlots[slot][1]);
  node->world = offset * r->leaderWorld;
  if (node->hp <= 0) {
    // Gives up the slot, so the leader no longer writes to this record. Losing an inner wing (0 or
    // 2) also breaks away the outer one beside it (1 or 3).
    leader->wings[slot] = nullptr;
    if ((slot == 0 || slot == 2) && leader->wings[slot + 1])
      leader->wings[slot + 1]->breakAway = 1;
  }
}
}  // namespace

// The order matters: the fuse and blast come first because they set hp to 0, which the leader or
// wingman step then reads to break up the formation, and the death check comes last to catch
// breakAway as well.
void Zako1_Update(EnemyNode* node, CPlayerCraft* player) {
  Zako1Formation* r = static_cast<Zako1Formation*>(node->extra);
  if (!r) return;
  D3DXVECTOR3 n = PositionOf(node->world);
  D3DXVECTOR3 p = PositionOf(player->world);
  float d = DistanceBetween(p, n);
  D3DXVECTOR3 local = ToLocal(node->world, p);
  D3DXVec3Normalize(&local, &local);
  float facing = local.z;
  // 2. Fuse start.
  if (d < 50.0f && facing > 0.9f && r->fuse == 0) {
    // Once lit, the fuse burns on even if the player gets away. It goes from 1 to 2 in this same
    // update, so it passes 30 on the 30th update, counting this one.
    r->fuse = 1;
    PlayOnce(StageSound(kSoundZ1Charge));
  }
  // 3. Fuse sparks.
  if (r->fuse != 0) {
    QueueFuseSparks(n);
    r->fuse += 1;
  }
  // 4. Blast.
  float reach = player->radius + node->radius + 16.0f;
  if (r->fuse > 30 || d < reach) {
    IDirectSoundBuffer8* charge = StageSound(kSoundZ1Charge);
    if (charge) {
      charge->Stop();
      charge->SetCurrentPosition(0);
    }
    PlayOnce(StageSound(kSoundZ1Bom));
    StartExplosion(1, 3.0f, n);
    // A blast set off by the fuse alone, with the player out of reach, costs no energy.
    if (d < reach) {
      player->hitTimer = 1;
      player->energy -= 50;
    }
    node->hp = 0;
    node->dead = 1;
    // Zako1_Destroyed reads 30 as the mark of a blast and throws white sparks.
    r->fuse = 30;
  }
  // 5, 6. Leader or wingman.
  if (r->isLeader)
    LeaderStep(node, r, d, local);
  else
    WingmanStep(node, r);
  // 7. Arm.
  r->armAngle += 5;
  // 360 itself is kept and 365 becomes 0, so the same pose is held for two updates.
  if (r->armAngle > 360) r->armAngle = 0;
  // 8. Death.
  if (r->breakAway || node->hp <= 0) {
    // One shot down while its fuse burns has not been through the blast, so its charge sound must
    // be stopped here.
    ChargeStop();
    node->dead = 1;
  }
}

void Zako1_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  Zako1Formation* r = static_cast<Zako1Formation*>(node->extra);
  if (!r) return;
  D3DXMATRIX spin;
  D3DXMatrixRotationX(&spin, r->armAngle * kDegToRad);
  D3DXMATRIX armWorld = spin * node->world;
  D3DXVECTOR3 n = PositionOf(node->world);
  if (!IsSphereInFrustum(&g_ViewFrustum, &n, node->radius)) return;
  if (r->fuse != 0) {
    D3DMATERIAL9 glow = GlowMaterial();
    DrawMeshWith(device, node->model, node->world, glow);
    DrawMeshWith(device, r->armMesh, armWorld, glow);
  } else {
    DrawMesh(device, node->model, node->world);
    DrawMesh(device, r->armMesh, armWorld);
  }
}

void Zako1_Destroyed(EnemyNode* node, CPlayerCraft* player) {
  Zako1Formation* r = static_cast<Zako1Formation*>(node->extra);
  D3DXVECTOR3 n = PositionOf(node->world);
  StartExplosion(0, 1.0f, n);
  Sparks(n, player, r && r->fuse == 30);
}

void Zako2_Update(EnemyNode* node, CPlayerCraft* player) {
  Zako2Record* r = static_cast<Zako2Record*>(node->extra);
  if (!r) return;
  // Unlike ZAKO1, it still lives at exactly 0 hp.
  if (node->hp < 0) node->dead = 1;
  D3DXVECTOR3 n = PositionOf(node->world);
  D3DXVECTOR3 p = PositionOf(player->world);
  float d = DistanceBetween(p, n);
  // Beyond 300 it heads for home instead, so aim below is then measured to home and not to the
  // player.
  D3DXVECTOR3 target = d <= 300.0f ? p : r->home;
  D3DXVECTOR3 local = ToLocal(node->world, target);
  const D3DXVECTOR3 forward(0.0f, 0.0f, 1.0f);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &forward, &local);
  D3DXVec3Normalize(&local, &local);
  float aim = D3DXVec3Dot(&local, &forward);
  float a = AcosDegrees(aim);
  if (a > 2.0f) a = 2.0f;
  D3DXMATRIX m;
  if (d > 35.0f) {
    if (aim < 0.999f) {
      RotationAboutAxis(&m, axis, a);
      node->world = m * node->world;
    } else {
      D3DXVECTOR3 v(node->world._21, node->world._22, 0.0f);
      D3DXVec3Normalize(&v, &v);
      // Rounding can leave a normalised value just outside -1 to 1, where an arc cosine is
      // undefined.
      float k = v.y < -1.0f ? -1.0f : (v.y > 1.0f ? 1.0f : v.y);
      // The test on k catches the upside-down case, where v.x is also near 0.
      if (v.x > 0.001f || v.x < -0.001f || k < 0.99f) {
        float b = AcosDegrees(k);
        if (b > 1.8f) b = 1.8f;
        D3DXMatrixRotationZ(&m, b * kDegToRad);
        node->world = m * node->world;
      }
    }
    // Beyond 35 the choice is cleared, so the next close pass picks a new jink.
    r->jinkDir = 0;
  }
  if (d <= 35.0f && aim > 0.8f) {
    static const float kJinks[6][2] = {
        {0, 0}, {-2.5f, 2.5f}, {-2.5f, 0.0f}, {-2.5f, -2.5f}, {2.5f, 0.0f}, {2.5f, -2.5f}};
    // Picks row 1 to 5 and keeps it for the whole pass; row 0 stands for none chosen. The columns
    // are pitch and roll in degrees per update.
    if (r->jinkDir == 0) r->jinkDir = static_cast<BYTE>(rand() % 5 + 1);
    D3DXMatrixRotationYawPitchRoll(&m, 0.0f, kJinks[r->jinkDir][0] * kDegToRad,
                                   kJinks[r->jinkDir][1] * kDegToRad);
    node->world = m * node->world;
  }
  D3DXMatrixTranslation(&m, 0.0f, 0.0f, 0.6f);
  node->world = m * node->world;
  // The limit of 200 lies inside the 300 above, so aim here refers to the player.
  if (aim > 0.9f && d < 200.0f) {
    signed char kind = static_cast<signed char>(rand() % 10 + 24);
    r->shots.Fire(&node->world, kind);
  }
  // Runs even when nothing is fired, so that shots already in the air fly on.
  r->shots.Update();
  if (r->shots.HitTestSphere(p, player->radius)) {
    player->hitTimer = 1;
    player->energy -= 3;
  }
}

void Zako2_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  D3DXVECTOR3 n = PositionOf(node->world);
  if (IsSphereInFrustum(&g_ViewFrustum, &n, node->radius)) DrawMesh(device, node->model, node->world);
}

void Zako2_Destroyed(EnemyNode* node, CPlayerCraft* player) {
  Zako2Record* r = static_cast<Zako2Record*>(node->extra);
  D3DXVECTOR3 n = PositionOf(node->world);
  if (r) PlayAt(r->sound, n);
  StartExplosion(0, 1.0f, n);
  Sparks(n, player, false);
}

// This kind neither moves, draws nor marks itself dead.
void Zako3_Update(EnemyNode*, CPlayerCraft*) {}
void Zako3_Draw(EnemyNode*, IDirect3DDevice9*) {}
void Zako3_Destroyed(EnemyNode*, CPlayerCraft*) {}
