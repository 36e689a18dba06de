// D3DX math against matrices worked out by hand, including the degenerate cases.
#include <gtest/gtest.h>

#include "d3dx9math.h"

namespace {

// The address of a temporary, for calls that take pointers to constant values.
template <typename T> const T* P(const T& v) { return &v; }

constexpr float kPi = 3.14159265f;

void ExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

void ExpectVecNear(const D3DXVECTOR3& got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got.x, x, 1e-5f) << what;
  EXPECT_NEAR(got.y, y, 1e-5f) << what;
  EXPECT_NEAR(got.z, z, 1e-5f) << what;
}

}  // namespace

TEST(D3dxMath, BuildersMatchHandComputedMatrices) {
  D3DXMATRIX m;
  struct Case { const char* name; D3DXMATRIX got, want; } cases[] = {
      {"translation", *D3DXMatrixTranslation(&m, 1, 2, 3),
       D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1)},
      {"scaling", *D3DXMatrixScaling(&m, 2, 3, 4),
       D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)},
      // Left-handed, row vectors: +90 degrees about X takes +Y to +Z.
      {"rotation x 90", *D3DXMatrixRotationX(&m, kPi / 2),
       D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
      // About Y takes +Z to +X.
      {"rotation y 90", *D3DXMatrixRotationY(&m, kPi / 2),
       D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
      // About Z takes +X to +Y.
      {"rotation z 90", *D3DXMatrixRotationZ(&m, kPi / 2),
       D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
      // The axis is normalised: (0, 5, 0) is the Y axis.
      {"axis (0,5,0) 90", *D3DXMatrixRotationAxis(&m, P(D3DXVECTOR3(0, 5, 0)), kPi / 2),
       D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
      // Roll 90 then pitch 90: +X -> +Y (roll) -> +Z (pitch); +Y -> -X; +Z -> -Y.
      {"yaw 0 pitch 90 roll 90", *D3DXMatrixRotationYawPitchRoll(&m, 0, kPi / 2, kPi / 2),
       D3DXMATRIX(0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
      // Pitch 90 then yaw 90: +Z -> -Y (pitch) -> -Y; +Y -> +Z -> +X; +X -> +X -> -Z.
      {"yaw 90 pitch 90", *D3DXMatrixRotationYawPitchRoll(&m, kPi / 2, kPi / 2, 0),
       D3DXMATRIX(0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
      // 60 degrees vertical, aspect 4/3, near 0.5, far 35000: ys = cot(30) = 1.7320508.
      {"perspective", *D3DXMatrixPerspectiveFovLH(&m, 1.0471976f, 4.0f / 3, 0.5f, 35000),
       D3DXMATRIX(1.2990381f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, 35000 / 34999.5f, 1, 0, 0,
                  -0.5f * 35000 / 34999.5f, 0)},
      // Eye at (0, 0, -5) looking at the origin: a plain translation by +5 along Z.
      {"look at", *D3DXMatrixLookAtLH(&m, P(D3DXVECTOR3(0, 0, -5)), P(D3DXVECTOR3(0, 0, 0)), P(D3DXVECTOR3(0, 1, 0))),
       D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)},
  };
  for (const Case& c : cases) ExpectMatrixNear(c.got, c.want, c.name);
}

TEST(D3dxMath, MultiplyOrderAndAliasing) {
  // Row vectors: T x R moves first, then turns; R x T turns in place, then moves.
  D3DXMATRIX t, r, out;
  D3DXMatrixTranslation(&t, 10, 0, 0);
  D3DXMatrixRotationY(&r, kPi / 2);
  D3DXVECTOR3 p;
  D3DXVECTOR3 origin(0, 0, 0);
  D3DXVec3TransformCoord(&p, &origin, P(t * r));
  ExpectVecNear(p, 0, 0, -10, "translate then rotate");
  D3DXVec3TransformCoord(&p, &origin, P(r * t));
  ExpectVecNear(p, 10, 0, 0, "rotate then translate");
  // The output may be one of the inputs.
  out = t;
  D3DXMatrixMultiply(&out, &out, &r);
  ExpectMatrixNear(out, t * r, "aliased multiply");
}

TEST(D3dxMath, InverseAndSingularMatrices) {
  D3DXMATRIX m, inv, id;
  D3DXMatrixIdentity(&id);
  D3DXMatrixRotationYawPitchRoll(&m, 0.3f, -1.1f, 2.0f);
  m._41 = 5; m._42 = -7; m._43 = 100;
  float det = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  EXPECT_NEAR(det, 1.0f, 1e-5f);
  ExpectMatrixNear(m * inv, id, "m x inverse");
  D3DXMatrixScaling(&m, 2, 4, 0.5f);
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
  ExpectMatrixNear(inv, D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1), "scale inverse");

  // Singular: NULL, the output untouched, the determinant reported as 0.
  D3DXMATRIX singulars[] = {
      *D3DXMatrixScaling(&m, 1, 0, 1),
      D3DXMATRIX(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1),  // two proportional rows
      D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  };
  for (const D3DXMATRIX& s : singulars) {
    D3DXMATRIX keep = id;
    det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&keep, &det, &s), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(keep == id);
  }
}

TEST(D3dxMath, VectorTransformsAndNormalize) {
  // TransformCoord divides by w: the perspective matrix maps the far plane to depth 1.
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 2, 1, 1, 100);
  D3DXVECTOR3 v(50, 0, 100), out;
  D3DXVec3TransformCoord(&out, &v, &proj);
  ExpectVecNear(out, 0.5f, 0, 1, "far plane");
  D3DXVECTOR3 nearPoint(0, 1, 1);
  D3DXVec3TransformCoord(&out, &nearPoint, &proj);
  ExpectVecNear(out, 0, 1, 0, "near plane");
  // TransformNormal ignores the translation row; Transform keeps w.
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 5, 6, 7);
  D3DXVECTOR3 dir(1, 2, 3);
  D3DXVec3TransformNormal(&out, &dir, &t);
  ExpectVecNear(out, 1, 2, 3, "normal");
  D3DXVECTOR4 v4;
  D3DXVec3Transform(&v4, &v, &proj);
  EXPECT_NEAR(v4.w, 100, 1e-4f);

  D3DXVECTOR3 zero(0, 0, 0), n;
  D3DXVec3Normalize(&n, &zero);
  ExpectVecNear(n, 0, 0, 0, "zero stays zero");
  D3DXVECTOR3 a(3, 0, 4);
  D3DXVec3Normalize(&a, &a);
  ExpectVecNear(a, 0.6f, 0, 0.8f, "normalize in place");
  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z;
  D3DXVec3Cross(&z, &x, &y);
  ExpectVecNear(z, 0, 0, 1, "x cross y");
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&x, &y), 0);
  EXPECT_FLOAT_EQ(D3DXVec3Length(P(D3DXVECTOR3(2, 3, 6))), 7);
  // Operators.
  D3DXVECTOR3 s = 2.0f * D3DXVECTOR3(1, 2, 3) - D3DXVECTOR3(1, 1, 1) / 0.5f;
  ExpectVecNear(s, 0, 2, 4, "operators");
}
