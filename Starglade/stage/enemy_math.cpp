// Small geometry helpers shared by the enemy kinds.
#include "stage/enemy_math.h"

#include <math.h>

#include "toolkit/xmesh.h"

// Moves points into a local frame, builds axis rotations and converts cosines to degrees, catching
// the degenerate inputs for which the maths has no usable result.
D3DXVECTOR3 ToLocal(const D3DXMATRIX& world, const D3DXVECTOR3& p) {
  D3DXMATRIX inverse;
  D3DXVECTOR3 out(0.0f, 0.0f, 0.0f);
  if (!D3DXMatrixInverse(&inverse, nullptr, &world)) return out;
  D3DXVec3TransformCoord(&out, &p, &inverse);
  return out;
}

void RotationAboutAxis(D3DXMATRIX* out, const D3DXVECTOR3& axis, float degrees) {
  if (D3DXVec3LengthSq(&axis) < 1e-20f || degrees == 0.0f) {
    D3DXMatrixIdentity(out);
    return;
  }
  D3DXMatrixRotationAxis(out, &axis, degrees * kDegToRad);
}

float AcosDegrees(float cosine) {
  // Rounding can push a cosine to 1.0000001, for which acosf returns NaN.
  if (cosine > 1.0f) cosine = 1.0f;
  if (cosine < -1.0f) cosine = -1.0f;
  return acosf(cosine) / kDegToRad;
}
