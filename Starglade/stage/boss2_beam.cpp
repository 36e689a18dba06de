// The eye beam's shot: charge points, spark lines, the frozen aim, the beam quad and its
// plane test.
#include "stage/boss2_beam.h"

#include <cstdlib>
#include <cstring>

#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr int kBeamTexture = 20;  // "burner.png"

// A white line vertex: position, colour, one pair of texture coordinates.
struct LineVertex {
  // The order of the fields must match kLineFvf: 12 bytes of position, 4 of colour and 8 of
  // texture coordinates make the 24 checked below.
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(LineVertex) == 24, "line vertex stride");
constexpr DWORD kLineFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Moves by a fixed length and does not stop at the target: a point closer than step passes it and
// comes back on the next call.
D3DXVECTOR3 Towards(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float step) {
  D3DXVECTOR3 d = to - from, n;
  D3DXVec3Normalize(&n, &d);
  return from + n * step;
}

}  // namespace

Boss2Beam::Boss2Beam() : owner(nullptr), shotFrame(0) {
  memset(&fireMatrix, 0, sizeof fireMatrix);
  memset(&quadMatrix, 0, sizeof quadMatrix);
  memset(chargeOffsets, 0, sizeof chargeOffsets);
  memset(sparkEnds, 0, sizeof sparkEnds);
  planeNormal = D3DXVECTOR3(0, 0, 0);
  oppositeNormal = D3DXVECTOR3(0, 0, 0);
}

void Boss2Beam::Arm(const D3DXMATRIX* o) {
  for (D3DXVECTOR3& p : chargeOffsets) {
    p.x = (rand() % 700 - 300) / 100.0f;
    p.y = (rand() % 700 - 300) / 100.0f;
    p.z = (rand() % 700 - 300) / 100.0f;
  }
  owner = o;
  shotFrame = 1;
}

void Boss2Beam::Update(float width) {
  if (shotFrame == 0 || !owner) return;
  // Grows from about 5.4 at frame 1 and reaches the cap of 30 at frame 59, where 59 * 30 / 70 + 5
  // is about 30.3.
  float size = shotFrame * 30 / 70.0f + 5.0f;
  if (size > 30.0f) size = 30.0f;
  IDirect3DTexture9* texture = g_TextureManager.GetTexture(kBeamTexture);
  for (const D3DXVECTOR3& p : chargeOffsets) {
    SpriteItem item{};
    item.texture = texture;
    item.colour = 0xFFFFFFFF;
    item.mode = kSpritePointAdditive;
    item.pointSize = size;
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, p.x, p.y, p.z);
    D3DXMatrixMultiply(&item.world, &t, owner);
    g_SpriteQueue.Add(item);
  }

  // The points above use the old frame number, everything below the new one. After frame 130 the
  // counter wraps to 0, which makes the beam idle and ready for Arm.
  shotFrame += 1;
  if (shotFrame > kBeamShotFrames) shotFrame = 0;
  const BYTE c = shotFrame;

  if (c < kBeamAimFrame) {
    const D3DXVECTOR3 origin(0, 0, 0), ahead(0, 0, 1000.0f);
    for (int i = 0; i < kBeamPointCount; ++i) {
      // Offsets lie between -3.00 and 3.99 on each axis, so at most about 6.9 from the centre. The
      // 59 steps from frame 21 to 79 cover 11.8, enough for each point to arrive.
      if (c > 20) chargeOffsets[i] = Towards(chargeOffsets[i], origin, 0.2f);
      if (c < 40) {
        const float a = (rand() % 360) * kDegree;
        const float z = (rand() % 900 - 400) / 100.0f;
        D3DXMATRIX spin;
        // Until frame 39 each spark end jumps to a new random place on a tube of radius 6 around
        // the owner's z axis, with z from -4.00 to 4.99.
        D3DXMatrixRotationZ(&spin, a);
        const D3DXVECTOR3 end(0, 6.0f, z);
        D3DXVec3TransformCoord(&sparkEnds[i], &end, &spin);
      } else {
        // From frame 40 the ends stream forward along the owner's z axis, 5.5 a frame.
        sparkEnds[i] = Towards(sparkEnds[i], ahead, 5.5f);
      }
    }
  } else if (c == kBeamAimFrame) {
    // A copy, not a pointer: the eye goes on turning, but the beam keeps the direction it had at
    // this frame.
    fireMatrix = *owner;
  }

  if (c > kBeamFireAfter) {
    PlayOnce(StageSound(kSoundLaser));
    D3DXVECTOR3 axis(fireMatrix._31, fireMatrix._32, fireMatrix._33);
    D3DXVECTOR3 at(fireMatrix._41, fireMatrix._42, fireMatrix._43);
    D3DXMATRIX billboard, ahead, m;
    BuildAxisBillboard(&billboard, &axis, &at);
    D3DXMatrixTranslation(&ahead, 0, 0, 160.0f);
    D3DXMatrixMultiply(&m, &ahead, &fireMatrix);
    const D3DXVECTOR3 zero(0, 0, 0);
    D3DXVECTOR3 front;
    D3DXVec3TransformCoord(&front, &zero, &m);
    billboard._41 = front.x;
    billboard._42 = front.y;
    billboard._43 = front.z;
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, width, 10.0f, 1.0f);
    D3DXMatrixMultiply(&quadMatrix, &scale, &billboard);
    // Needs the quadMatrix computed just above. The quad is rebuilt on each firing frame, while
    // the hit plane keeps the normals from frame 91.
    if (c == kBeamFireAfter + 1) BuildPlanes();
    SpriteItem item{};
    item.right = 64;
    item.bottom = 32;
    item.texture = texture;
    item.colour = 0xFFFFFFFF;
    item.mode = kSpriteQuadAdditive;
    item.world = quadMatrix;
    g_SpriteQueue.Add(item);
  }
}

void Boss2Beam::BuildPlanes() {
  const D3DXVECTOR3 qa(-16, 32, 0), qb(16, 32, 0), qd(-16, -32, 0);
  D3DXVECTOR3 a, b, d;
  D3DXVec3TransformCoord(&a, &qa, &quadMatrix);
  D3DXVec3TransformCoord(&b, &qb, &quadMatrix);
  D3DXVec3TransformCoord(&d, &qd, &quadMatrix);
  D3DXVECTOR3 ab = b - a, ad = d - a, n;
  D3DXVec3Cross(&n, &ab, &ad);
  D3DXVec3Normalize(&planeNormal, &n);
  // Swapping the factors of the cross product gives the same normal reversed, which HitTest needs
  // for the other side of the plane.
  D3DXVec3Cross(&n, &ad, &ab);
  D3DXVec3Normalize(&oppositeNormal, &n);
}

BOOL Boss2Beam::HitTest(D3DXVECTOR3 position, float radius) {
  if (shotFrame <= kBeamFireAfter || !owner) return 0;
  const D3DXVECTOR3 r = position - D3DXVECTOR3(owner->_41, owner->_42, owner->_43);
  // The two dot products are equal with opposite signs, so both are below radius only within a
  // slab around the plane. With radius 3, a distance of 2 gives 2 and -2, a hit; a distance of 5
  // gives 5 and -5, a miss.
  return D3DXVec3Dot(&planeNormal, &r) < radius && D3DXVec3Dot(&oppositeNormal, &r) < radius;
}

void Boss2Beam::Draw(IDirect3DDevice9* device) {
  if (shotFrame == 0 || shotFrame >= kBeamLinesEnd || !owner) return;
  // The line vertices carry no normals, so lighting has to be off for their white to show.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The lines set their own format and no texture: whatever the last mesh left would be read
  // with the wrong stride.
  device->SetFVF(kLineFvf);
  device->SetTexture(0, nullptr);
  for (const D3DXVECTOR3& end : sparkEnds) {
    device->SetTransform(D3DTS_WORLD, owner);
    const LineVertex line[2] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                {end.x, end.y, end.z, 0xFFFFFFFF, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(LineVertex));
  }
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
