// Small geometry helpers shared by the enemy kinds.
#pragma once

#include <d3dx9.h>

inline D3DXVECTOR3 PositionOf(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

inline float DistanceBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 d = a - b;
  return D3DXVec3Length(&d);
}

// The point p in the frame of world (not normalised); (0, 0, 0) when world cannot be
// inverted.
D3DXVECTOR3 ToLocal(const D3DXMATRIX& world, const D3DXVECTOR3& p);
// A rotation by degrees about axis; the identity when the axis has no length (it would give
// NaNs that spread into every later test).
void RotationAboutAxis(D3DXMATRIX* out, const D3DXVECTOR3& axis, float degrees);
// acos in degrees of a cosine clamped to -1..1.
float AcosDegrees(float cosine);
