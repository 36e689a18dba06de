// The bubble salvo: launch, scatter at age 20, homing from age 31 until within range,
// contact with the craft, expiry after 350 updates, trails and their sprites.
#include "stage/bubble_salvo.h"

#include <cstdlib>
#include <cstring>

#include "stage/craft.h"
#include "stage/effects.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

namespace {
// Flies a salvo of bubbles that start as one cluster, scatter at random and then home in on the
// craft. Fire fills the slots, and Update ages, turns, moves and tests each live bubble before
// queueing its sprites. A bubble's age selects its phase and 0 marks a free slot; liveCount must
// match the slots in use, since Fire refuses to start until it is back at 0.
constexpr float kDegree = 0.017453292f;
}  // namespace

BubbleSalvo::BubbleSalvo() {
  memset(bubbles, 0, sizeof bubbles);
  memset(homing, 0, sizeof homing);
  memset(trails, 0, sizeof trails);
  memset(ages, 0, sizeof ages);
  hitMargin = 1.3f;
  liveCount = 0;
  burstShown = 0;
}

void BubbleSalvo::Fire(D3DXMATRIX launch) {
  if (liveCount != 0) return;
  for (int i = 0; i < kBubbleCount; ++i) {
    if (ages[i] != 0) continue;
    bubbles[i] = launch;
    NormalizeMatrixAxes(&bubbles[i]);
    ages[i] = 1;
    homing[i] = 1;
    ++liveCount;
    D3DXVECTOR3 at(bubbles[i]._41, bubbles[i]._42, bubbles[i]._43);
    // The whole trail starts at the launch point, so no sprite shows at a position left from an
    // earlier salvo.
    for (int k = 0; k < kBubbleTrail; ++k) trails[i][k] = at;
  }
  StartExplosion(0, 6.0f, trails[0][0]);
  burstShown = 0;
}

void BubbleSalvo::Update(CPlayerCraft* player, float range) {
  D3DXVECTOR3 p;
  player->GetPosition(&p);
  IDirect3DTexture9* bubbleTexture = g_TextureManager.FindTexture("buku.png");
  IDirect3DTexture9* trailTexture = g_TextureManager.FindTexture("hit.png");
  for (int i = 0; i < kBubbleCount; ++i) {
    if (ages[i] == 0) continue;
    D3DXMATRIX& m = bubbles[i];
    const D3DXVECTOR3 b(m._41, m._42, m._43);
    D3DXVECTOR3 diff = p - b;
    const float d = D3DXVec3Length(&diff);

    if (ages[i] == 20) {
      const int r1 = rand() % 360;
      const int r2 = rand() % 360;
      const int r3 = rand() % 360;
      D3DXMATRIX rot;
      D3DXMatrixRotationYawPitchRoll(&rot, r3 * kDegree, r2 * kDegree, r1 * kDegree);
      // The rotation goes on the left, so the bubble changes heading without leaving its place.
      D3DXMatrixMultiply(&m, &rot, &m);
      // All bubbles reach age 20 in the same update; the flag lets only the first show the burst.
      if (!burstShown) {
        StartExplosion(0, 2.0f, b);
        const float rect[4] = {0, 0, 128, 128};
        StartSpriteEffect(rect, 90.0f, 0, 1, 0, 56, 50, 5, 1.3f,
                          0.05f, b);
        burstShown = 1;
      }
    }
    if (ages[i] > 30) {
      // Homing is never switched back on, so a bubble that came close flies straight on and can be
      // dodged.
      if (range > d) homing[i] = 0;
      if (homing[i] == 1) {
        D3DXMATRIX rot;
        float c;
        BuildTurnTowardRotation(&rot, &m, p, 4.0f, &c);
        D3DXMatrixMultiply(&m, &rot, &m);
      }
    }
    D3DXMATRIX step;
    D3DXMatrixTranslation(&step, 0, 0, 6.0f);
    D3DXMatrixMultiply(&m, &step, &m);

    if (player->radius + hitMargin > d) {
      StartExplosion(0, 0.6f, b);
      player->hitTimer = 1;
      player->energy -= 3;
      // Sends the bubble through the expiry below: 401 is above 350, so the slot is freed and
      // liveCount lowered in one place.
      ages[i] = 400;
    }
    ++ages[i];
    if (ages[i] > 350) {
      StartExplosion(0, 0.6f, b);
      ages[i] = 0;
      --liveCount;
    }
    // Copies from the tail forward, so each entry is read before it is overwritten.
    for (int k = kBubbleTrail - 1; k > 0; --k) trails[i][k] = trails[i][k - 1];
    trails[i][0] = b;

    for (int k = 0; k < kBubbleTrail; ++k) {
      if (!IsSphereInFrustum(&g_ViewFrustum, &trails[i][k], 4.0f)) continue;
      SpriteItem item{};
      D3DXMatrixTranslation(&item.world, trails[i][k].x, trails[i][k].y, trails[i][k].z);
      if (k == 0) {
        item.texture = bubbleTexture;
        item.colour = 0xFFFFFFFF;
        item.pointSize = 6.0f;
        item.mode = kSpritePoint;
      } else {
        item.texture = trailTexture;
        item.colour = 0xFFFF00FF;
        // The trail widens toward its tail, from about 0.53 at k = 1 to 7.47 at k = 14.
        item.pointSize = k * 8.0f / 15.0f;
        item.mode = kSpritePointAdditive;
      }
      g_SpriteQueue.Add(item);
    }
  }
}
