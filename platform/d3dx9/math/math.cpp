// D3DX vector and matrix functions. Every output may alias an input: results are built in
// locals first.
#include <cmath>

#include "d3dx9math.h"

namespace {

// Implements the D3DX vector and matrix functions for row vectors: the vector stands left of the
// matrix, translation sits in the fourth row, and in a product a * b the effect of a comes first.
// The rotation, projection and view builders all follow that convention, so their results can be
// chained by multiplication. The determinant uses the float helper here, whereas the inverse
// computes its own minors in double. Functions with an out pointer return it, which lets calls
// nest; only the inverse can return null instead.
FLOAT Minor3(const D3DXMATRIX& m, int r0, int r1, int r2, int c0, int c1, int c2) {
  return m.m[r0][c0] * (m.m[r1][c1] * m.m[r2][c2] - m.m[r1][c2] * m.m[r2][c1]) -
         m.m[r0][c1] * (m.m[r1][c0] * m.m[r2][c2] - m.m[r1][c2] * m.m[r2][c0]) +
         m.m[r0][c2] * (m.m[r1][c0] * m.m[r2][c1] - m.m[r1][c1] * m.m[r2][c0]);
}

}  // namespace

WIN_EXTERN_C_BEGIN

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  // A zero vector stays zero instead of being divided by its length. A NaN length also fails the
  // comparison and gives zero.
  FLOAT len = D3DXVec2Length(v);
  *out = len > 0 ? *v / len : D3DXVECTOR2(0, 0);
  return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  FLOAT len = D3DXVec3Length(v);
  *out = len > 0 ? *v / len : D3DXVECTOR3(0, 0, 0);
  return out;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // Treats v as a point with w = 1, which is why the fourth row is added unscaled.
  D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
  *out = r;
  return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  // The division by w projects the point back to 3D. Under an affine matrix w is 1 and changes
  // nothing.
  D3DXVec3Transform(&r, v, m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // Treats v as a direction with w = 0, so translation drops out. The result is not renormalised,
  // and surface normals under non-uniform scaling need the inverse transpose passed as m.
  D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = r;
  return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  // Indexing from &r.x relies on x, y, z and w lying next to each other in the struct.
  for (int c = 0; c < 4; ++c)
    (&r.x)[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
  *out = r;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  // Expands along the first row, with the signs alternating from plus.
  return m->m[0][0] * Minor3(*m, 1, 2, 3, 1, 2, 3) - m->m[0][1] * Minor3(*m, 1, 2, 3, 0, 2, 3) +
         m->m[0][2] * Minor3(*m, 1, 2, 3, 0, 1, 3) - m->m[0][3] * Minor3(*m, 1, 2, 3, 0, 1, 2);
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* det, const D3DXMATRIX* m) {
  // Cofactors in double precision keep well-conditioned game matrices exact to float.
  double a[4][4], inv[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = m->m[i][j];
  // Determinant of the 3x3 matrix left after removing row r and column c; r = 1 keeps rows 0, 2
  // and 3.
  auto minor = [&](int r, int c) {
    int rs[3], cs[3];
    for (int i = 0, k = 0; i < 4; ++i) if (i != r) rs[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j) if (j != c) cs[k++] = j;
    return a[rs[0]][cs[0]] * (a[rs[1]][cs[1]] * a[rs[2]][cs[2]] - a[rs[1]][cs[2]] * a[rs[2]][cs[1]]) -
           a[rs[0]][cs[1]] * (a[rs[1]][cs[0]] * a[rs[2]][cs[2]] - a[rs[1]][cs[2]] * a[rs[2]][cs[0]]) +
           a[rs[0]][cs[2]] * (a[rs[1]][cs[0]] * a[rs[2]][cs[1]] - a[rs[1]][cs[1]] * a[rs[2]][cs[0]]);
  };
  double d = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double c = minor(i, j) * (((i + j) & 1) ? -1.0 : 1.0);
      inv[j][i] = c;  // adjugate: transposed cofactors
      // The first row's cofactors also give the determinant, so it needs no second expansion.
      if (i == 0) d += a[0][j] * c;
    }
  // Written before the singularity test, so the caller gets the determinant even when the result
  // is null. *out is untouched in that case.
  if (det) *det = FLOAT(d);
  // The float test also rejects determinants too small for FLOAT: scaling all three axes by 1e-17
  // gives about 1e-51, which rounds to 0.
  if (d == 0 || !std::isfinite(d) || FLOAT(d) == 0) return nullptr;
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = FLOAT(inv[i][j] / d);
  *out = r;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT a) {
  // Angles are in radians. A quarter turn takes +Y to +Z.
  FLOAT c = cosf(a), s = sinf(a);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT a) {
  // A quarter turn takes +Z to +X, hence the minus sign in the first row, unlike the X and Z
  // versions.
  FLOAT c = cosf(a), s = sinf(a);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT a) {
  // A quarter turn takes +X to +Y.
  FLOAT c = cosf(a), s = sinf(a);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT a) {
  D3DXVECTOR3 v;
  // The formula below holds only for a unit axis, so callers may pass one of any non-zero length.
  D3DXVec3Normalize(&v, axis);
  FLOAT c = cosf(a), s = sinf(a), t = 1 - c;
  *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                    t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                    t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
                    0, 0, 0, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX z, x, y;
  // With row vectors the leftmost factor acts first: roll, then pitch, then yaw. Reordering the
  // product changes the orientation.
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  *out = z * x * y;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // fovy is the full vertical angle, hence the half. q maps depth zn to 0 and zf to 1: with 1 and
  // 101 it is 1.01, so z = 1 gives 1.01 - 1.01 = 0 and z = 101 gives 101 / 101 = 1. The 1 in the
  // third row copies view z into w for the divide.
  FLOAT ys = 1.0f / tanf(fovy / 2), xs = ys / aspect, q = zf / (zf - zn);
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  // Depth stays linear because w remains 1: with planes 1 and 101, z = 51 maps to 0.51 - 0.01 =
  // 0.5.
  FLOAT q = 1.0f / (zf - zn);
  *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, q, 0, 0, 0, -zn * q, 1);
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
  // z looks from eye to at, x is up cross z, and y completes the left-handed frame. y needs no
  // normalising, as z and x are perpendicular unit vectors. The last row's negated dot products
  // move the eye to the origin.
  D3DXVECTOR3 z = *at - *eye, x, y;
  D3DXVec3Normalize(&z, &z);
  D3DXVec3Cross(&x, up, &z);
  D3DXVec3Normalize(&x, &x);
  D3DXVec3Cross(&y, &z, &x);
  *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                    -D3DXVec3Dot(&x, eye), -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1);
  return out;
}

WIN_EXTERN_C_END
