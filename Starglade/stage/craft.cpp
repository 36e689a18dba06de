// The player's aircraft: flight model, life and boost, hit shake and sparks, speed streaks,
// boost burners, wing ribbons and the propeller.
#include "stage/craft.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Flies the player's craft and draws what belongs to it. The Add methods gather clamped turn rates
// and speed, and Update turns them into one rotation and one forward step of the world matrix,
// from which position, trail, ribbons and propeller follow. Other code reports hits by writing
// energy and hitTimer directly, and Update reacts to them. Streaks, sparks and burners are queued
// inside Update, so they show only in frames where it runs, while the mesh, ribbons and propeller
// have draw methods of their own.
CPlayerCraft g_Player;

namespace {
constexpr int kTexBurner = 20;
constexpr int kTexStreak = 57;
constexpr int kTexHit = 64;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A turn rate loses 0.1 toward 0 without overshooting.
void Decay(float* rate) {
  if (*rate > 0.0f) {
    *rate -= 0.1f;
    // Without this stop a rate of 0.05 would become -0.05, then 0.05 again, and the craft would
    // never settle.
    if (*rate < 0.0f) *rate = 0.0f;
  } else if (*rate < 0.0f) {
    *rate += 0.1f;
    if (*rate > 0.0f) *rate = 0.0f;
  }
}

SpriteItem Sprite(float right, float bottom, int textureId, DWORD colour,
                  const D3DXMATRIX& world, BYTE mode) {
  SpriteItem item;
  // Clears pointSize as well, so a caller that wants a point sprite must set it afterwards.
  memset(&item, 0, sizeof(item));
  item.right = right;
  item.bottom = bottom;
  item.texture = g_TextureManager.GetTexture(textureId);
  item.colour = colour;
  item.world = world;
  item.mode = mode;
  return item;
}

struct TrailVertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};
// The device steps through the vertices by this size, and it must match the vertex format: 12
// bytes of position, 4 of colour and 8 of texture coordinates.
static_assert(sizeof(TrailVertex) == 24, "XYZ | DIFFUSE | TEX1");
}  // namespace

CPlayerCraft::CPlayerCraft() {
  propellerAngle = 0.0f;
  D3DXMatrixIdentity(&propellerWorld);
  memset(streakPos, 0, sizeof(streakPos));
  memset(sparkPos, 0, sizeof(sparkPos));
  memset(sparkVel, 0, sizeof(sparkVel));
  Reset();
}

CPlayerCraft::~CPlayerCraft() {}

void CPlayerCraft::Draw(IDirect3DDevice9* device) {
  if (mesh) mesh->Draw(device);
}

void CPlayerCraft::Reset() {
  energy = 1000;
  boostGauge = 1000;
  speed = 0.03f;
  pitchRate = rollRate = yawRate = 0.0f;
  radius = 2.0f;
  hitTimer = 0;
  boosting = 0;
  D3DXMatrixIdentity(&world);
  // Fills the trail with the start pose, or the ribbons would stretch from the old flight path to
  // the new start.
  for (D3DXMATRIX& m : trail) m = world;
  memset(streakAge, 0, sizeof(streakAge));
  memset(sparkAge, 0, sizeof(sparkAge));
}

void CPlayerCraft::AddYaw(float degrees) { yawRate = Clamp(yawRate + degrees, -1.2f, 1.2f); }
void CPlayerCraft::AddRoll(float degrees) { rollRate = Clamp(rollRate + degrees, -1.2f, 1.2f); }
void CPlayerCraft::AddPitch(float degrees) {
  pitchRate = Clamp(pitchRate + degrees, -0.9f, 0.9f);
}
// Only the upper limit is kept here; the lower one of 0.6 is applied in Update.
void CPlayerCraft::AddSpeed(float amount) {
  speed += amount;
  if (speed > 2.3f) speed = 2.3f;
}

D3DXVECTOR3* CPlayerCraft::GetPosition(D3DXVECTOR3* out) {
  *out = D3DXVECTOR3(world._41, world._42, world._43);
  return out;
}

void CPlayerCraft::Update() {
  // 1. Engine strain.
  if (speed > 1.0f && rand() % 20 == 0) energy -= 1;
  // Damage is subtracted elsewhere without a check, so this is where energy comes back to 0.
  if (energy < 0) energy = 0;
  // 2. Drag.
  speed -= 0.01f;
  // Lifts the starting speed too: 0.03 from Reset becomes 0.6 in the first update.
  if (speed < 0.6f) speed = 0.6f;
  // 3. Hit shake.
  if (hitTimer != 0 || energy == 0) {
    // At zero energy the timer never rests: it runs from 0 to 20 and round again, so the shake and
    // its sound repeat every 21 updates.
    if (hitTimer == 1) PlayOnce(StageSound(kSoundPingPong));
    if (hitTimer % 2 == 0) rollRate = rand() % 2 == 0 ? 0.3f : -0.3f;
    if (hitTimer % 4 == 0) pitchRate = rand() % 2 == 0 ? 0.3f : -0.3f;
    // Sparks move only while the shake runs; one still alive at its end waits for the next hit.
    UpdateHitSparks();
    hitTimer += 1;
    if (hitTimer > 20) hitTimer = 0;
  }
  // 4. Rate decay.
  Decay(&rollRate);
  Decay(&pitchRate);
  Decay(&yawRate);
  // 5, 6. Turn and move in the craft's own frame.
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, yawRate * kDegToRad, pitchRate * kDegToRad,
                                 rollRate * kDegToRad);
  // With world on the right, the turn is about the craft's own axes and centre; the other order
  // would swing it around the world's origin.
  world = m * world;
  D3DXMatrixTranslation(&m, 0.0f, 0.0f, speed);
  world = m * world;
  // 7. Floor.
  if (world._42 < -3000.0f) world._42 = -3000.0f;
  // 8. Trail.
  for (int i = kCraftTrail - 1; i > 0; --i) trail[i] = trail[i - 1];
  trail[0] = world;
  // 9. Speed streaks.
  D3DXVECTOR3 position(world._41, world._42, world._43);
  D3DXVECTOR3 ax(world._11, world._12, world._13);
  D3DXVECTOR3 ay(world._21, world._22, world._23);
  D3DXVECTOR3 az(world._31, world._32, world._33);
  for (int i = 0; i < 10; ++i) {
    int chance = rand();
    // Speed matters only for starting a streak. One already running lives out its 20 steps even if
    // the craft slows down.
    if (chance % 10 == 0 && streakAge[i] == 0 && speed > 1.4f) {
      streakAge[i] = 1;
      // From -0.5 to 69.4 along the nose direction, so nearly all streaks start ahead. They then
      // stand still in the world while the craft flies past.
      float z = (rand() % 700 - 5) / 10.0f;
      float y = (rand() % 200 - 100) / 10.0f;
      float x = (rand() % 200 - 100) / 10.0f;
      streakPos[i] = position + ax * x + ay * y + az * z;
    } else if (streakAge[i] != 0) {
      D3DXMATRIX billboard, scale;
      BuildAxisBillboard(&billboard, &az, &streakPos[i]);
      streakAge[i] += 1;
      if (streakAge[i] > 20) streakAge[i] = 0;
      D3DXMatrixScaling(&scale, 0.05f, 0.3f, 0.05f);
      g_SpriteQueue.Add(Sprite(7, 64, kTexStreak, 0xFFFFFFFF, scale * billboard, kSpriteQuad));
    }
  }
  // 10. Boost burners.
  if (boosting) {
    static const D3DXVECTOR3 kNozzles[4] = {
        {-0.35f, 1.24f, -1.0f}, {-0.35f, 0.95f, -1.0f}, {0.35f, 1.24f, -1.0f}, {0.35f, 0.95f, -1.0f}};
    for (const D3DXVECTOR3& n : kNozzles) {
      D3DXMATRIX t, billboard, scale;
      D3DXMatrixTranslation(&t, n.x, n.y, n.z);
      t = t * world;
      D3DXVECTOR3 at(t._41, t._42, t._43);
      BuildAxisBillboard(&billboard, &az, &at);
      D3DXMatrixScaling(&scale, 0.01f, 0.1f, 0.01f);
      g_SpriteQueue.Add(
          Sprite(64, 64, kTexBurner, 0xFFFFFFFF, scale * billboard, kSpriteQuadAdditive));
    }
    // An empty gauge stops at 0 but does not clear boosting; whoever set the flag has to do that.
    boostGauge -= 1;
    if (boostGauge < 0) boostGauge = 0;
  }
}

void CPlayerCraft::UpdateHitSparks() {
  for (int i = 0; i < 5; ++i) {
    if (sparkAge[i] == 0) {
      // A free slot restarts at the craft's position and is first drawn in the next call.
      sparkPos[i] = D3DXVECTOR3(world._41, world._42, world._43);
      int a = rand() % 90 - 45;
      int b = rand() % 90 - 45;
      D3DXMATRIX r;
      D3DXMatrixRotationYawPitchRoll(&r, 0.0f, b * kDegToRad, a * kDegToRad);
      D3DXVECTOR3 up(0.0f, 0.4f, 0.0f);
      // Tilts an upward push by -45 to 44 degrees about two world axes, so the spray rises upright
      // even when the craft is banked.
      D3DXVec3TransformNormal(&sparkVel[i], &up, &r);
      sparkVel[i].y *= 0.5f;
      sparkAge[i] = 1;
    } else {
      sparkVel[i].x *= 1.0002f;
      sparkVel[i].z *= 1.0002f;
      sparkVel[i].y -= 0.0005f;
      sparkPos[i] += sparkVel[i];
      D3DXMATRIX t;
      D3DXMatrixTranslation(&t, sparkPos[i].x, sparkPos[i].y, sparkPos[i].z);
      SpriteItem item = Sprite(0, 0, kTexHit, 0xFFFFFF00, t, kSpritePoint);
      item.pointSize = 0.3f;
      g_SpriteQueue.Add(item);
      sparkAge[i] += 1;
      if (sparkAge[i] > 20) sparkAge[i] = 0;
    }
  }
}

void CPlayerCraft::DrawWingTrails(IDirect3DDevice9* device) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The ribbon's vertices are already in world space, so the device must not move them again.
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTexture(0, nullptr);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // Faster flight gives denser ribbons: speed 0.6 gives alpha 38 and the top speed of 2.3 gives
  // 146, so the value fits in a byte.
  DWORD alpha = static_cast<DWORD>(static_cast<int>(speed * 127.0f / 2.0f)) & 0xFF;
  DWORD colour = (alpha << 24) | 0xFFFFFF;
  const D3DXVECTOR3 left(-0.1f, 0.5f, -0.1f), right(0.1f, 0.5f, -0.1f);
  for (int i = 0; i < kCraftTrail - 1; ++i) {
    for (float tip : {2.5f, -2.5f}) {
      D3DXMATRIX t, a, b;
      D3DXMatrixTranslation(&t, tip, 0.0f, 0.0f);
      a = t * trail[i];
      b = t * trail[i + 1];
      D3DXVECTOR3 p[4];
      // The corners go round the quad, two at the newer pose and two at the older, so the fan's
      // two triangles fill it without crossing.
      D3DXVec3TransformCoord(&p[0], &left, &a);
      D3DXVec3TransformCoord(&p[1], &right, &a);
      D3DXVec3TransformCoord(&p[2], &right, &b);
      D3DXVec3TransformCoord(&p[3], &left, &b);
      TrailVertex v[4];
      for (int k = 0; k < 4; ++k) v[k] = {p[k].x, p[k].y, p[k].z, colour, 0.0f, 0.0f};
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TrailVertex));
    }
  }
  // Later draws rely on the usual blending and depth writes, so both are put back.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void CPlayerCraft::DrawPropeller(IDirect3DDevice9* device, CXMesh* propeller) {
  // Advances per draw and not per Update, so the propeller keeps turning in frames where the craft
  // is only drawn.
  propellerAngle += 20.0f;
  // Keep the angle small so that it turns as smoothly after hours of play as at the start.
  if (propellerAngle >= 360.0f) propellerAngle -= 360.0f;
  D3DXMATRIX spin, offset;
  D3DXMatrixRotationZ(&spin, propellerAngle * kDegToRad);
  D3DXMatrixTranslation(&offset, 0.0f, 1.05f, 1.1f);
  // Spin, then offset, then world: the propeller turns about its own hub. With the first two
  // swapped it would circle the craft's Z axis.
  propellerWorld = spin * offset * world;
  device->SetTransform(D3DTS_WORLD, &propellerWorld);
  if (propeller) propeller->Draw(device);
}
