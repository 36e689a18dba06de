// Placement order of transform objects, the camera, the frustum on a table of spheres, and the
// math helpers on hand-computed cases, the degenerate ones included.
#include <cmath>

#include "fixtures.h"
#include "toolkit/toolkit.h"

using namespace tktest;

namespace {

D3DXVECTOR3 Row(const D3DXMATRIX& m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

::testing::AssertionResult VecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol = 1e-4f) {
  if (fabsf(a.x - b.x) <= tol && fabsf(a.y - b.y) <= tol && fabsf(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

bool AllFinite(const D3DXMATRIX& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite((&m._11)[i])) return false;
  return true;
}

D3DXVECTOR3 Apply(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

}  // namespace

TEST(Placement, CallsActInTheOrderMadeAboutTheWorldOrigin) {
  CObject3D o;
  o.RotateY(90);
  o.Translate(10, 0, 0);
  EXPECT_TRUE(VecNear(Row(o.world, 3), D3DXVECTOR3(10, 0, 0)));
  // Turned 90 degrees: the model's +Z now points along world +X (left-handed RotationY).
  EXPECT_TRUE(VecNear(Apply(D3DXVECTOR3(0, 0, 1), o.world), D3DXVECTOR3(11, 0, 0)));

  o.ResetMatrix();
  o.Translate(10, 0, 0);
  o.RotateY(90);
  EXPECT_TRUE(VecNear(Row(o.world, 3), D3DXVECTOR3(0, 0, -10)));

  // Reset, scale, rotate, translate: a scaled, turned model at its place.
  o.ResetMatrix();
  o.Scale(2, 2, 2);
  o.RotateZ(90);
  o.Translate(1, 2, 3);
  EXPECT_TRUE(VecNear(Apply(D3DXVECTOR3(1, 0, 0), o.world), D3DXVECTOR3(1, 4, 3)));
}

TEST(Placement, AnglesUseTheSinglePrecisionFactor) {
  CObject3D o;
  o.RotateX(33);
  D3DXMATRIX expect;
  D3DXMatrixRotationX(&expect, 33 * 0.017453292f);
  EXPECT_EQ(memcmp(&o.world, &expect, sizeof expect), 0);

  D3DXVECTOR3 axis(1, 1, 0);
  o.ResetMatrix();
  o.Translate(0, 0, 5);
  o.RotateAxis(&axis, 45);
  D3DXMATRIX t, r;
  D3DXMatrixTranslation(&t, 0, 0, 5);
  D3DXMatrixRotationAxis(&r, &axis, 45 * 0.017453292f);
  D3DXMatrixMultiply(&expect, &t, &r);
  EXPECT_EQ(memcmp(&o.world, &expect, sizeof expect), 0);
}

TEST(Placement, AlignForwardTurnsInModelSpaceAndKeepsThePosition) {
  CObject3D o;
  o.Translate(3, 4, 5);
  D3DXMATRIX camera;
  D3DXMatrixRotationY(&camera, 0.7f);
  o.AlignForwardTo(&camera);
  EXPECT_TRUE(VecNear(Row(o.world, 3), D3DXVECTOR3(3, 4, 5)));
  EXPECT_TRUE(VecNear(Row(o.world, 2), Row(camera, 2)));

  // Its own matrix, parallel and opposite axes: always a valid matrix; unchanged when parallel.
  D3DXMATRIX before = o.world;
  o.AlignForwardTo(&before);
  EXPECT_TRUE(VecNear(Row(o.world, 0), Row(before, 0)));
  EXPECT_TRUE(VecNear(Row(o.world, 2), Row(before, 2)));
  D3DXMATRIX behind;
  D3DXMatrixRotationY(&behind, 0.7f + D3DX_PI);
  o.AlignForwardTo(&behind);
  EXPECT_TRUE(AllFinite(o.world));
  EXPECT_TRUE(VecNear(Row(o.world, 2), Row(behind, 2)));
  EXPECT_TRUE(VecNear(Row(o.world, 3), D3DXVECTOR3(3, 4, 5)));
}

namespace {

struct SphereCase {
  D3DXVECTOR3 centre;
  float radius;
  BOOL visible;
};

}  // namespace

TEST(Frustum, TableOfSpheresAndTheSameAfterAMove) {
  const float far = 34000, near = 0.05f;
  float t = tanf(30 * kDegToRad);
  const SphereCase cases[] = {
      {{0, 0, 10}, 1, 1},
      {{0, 0, -2}, 1, 0},
      {{0, 0, 0.5f}, 1, 1},
      {{0, 0, far + 1}, 1, 1},      // exactly far + r: inside
      {{0, 0, far + 1.01f}, 1, 0},  // a hair further: outside
      {{0, 100 * t + 2, 100}, 1, 0},               // above the top plane by more than r
      {{0, 100 * t + 0.5f, 100}, 1, 1},            // overlapping it
      {{100 * t * 4 / 3 + 2, 0, 100}, 1, 0},       // right of the right plane
      {{-(100 * t * 4 / 3 + 2), 0, 100}, 1, 0},    // left
      {{0, -(100 * t + 2), 100}, 1, 0},            // below
      {{0, 0, near - 0.9f}, 1, 1},  // behind the near plane by less than r
  };
  for (const D3DXVECTOR3& offset : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5000, 600, -2000)}) {
    D3DXMATRIX cam;
    D3DXMatrixTranslation(&cam, offset.x, offset.y, offset.z);
    ViewFrustum f;
    BuildViewFrustum(&f, 60, 4.0f / 3.0f, far, near, &cam);
    for (const SphereCase& c : cases) {
      D3DXVECTOR3 p = c.centre + offset;
      EXPECT_EQ(IsSphereInFrustum(&f, &p, c.radius), c.visible)
          << "sphere at (" << c.centre.x << ", " << c.centre.y << ", " << c.centre.z
          << ") offset " << offset.x;
    }
  }
}

TEST(Frustum, NormalsPointOutAndTheZeroFrustumShowsEverything) {
  D3DXMATRIX cam;
  D3DXMatrixRotationY(&cam, 0.5f);
  ViewFrustum f;
  BuildViewFrustum(&f, 60, 4.0f / 3.0f, 34000, 0.05f, &cam);
  D3DXVECTOR3 up = Row(cam, 1), right = Row(cam, 0);
  EXPECT_GT(D3DXVec3Dot(&f.top, &up), 0);
  EXPECT_LT(D3DXVec3Dot(&f.bottom, &up), 0);
  EXPECT_GT(D3DXVec3Dot(&f.right, &right), 0);
  EXPECT_LT(D3DXVec3Dot(&f.left, &right), 0);

  ViewFrustum zero{};
  for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-1e6f, 3, 9), D3DXVECTOR3(1, 1, 1e7f)})
    EXPECT_EQ(IsSphereInFrustum(&zero, &p, 0.01f), 1);
  EXPECT_EQ(g_ViewFrustum.far, 0.0f);  // the global starts all zero
}

TEST(MathHelpers, NormalizeMatrixAxesLeavesTheFourthRowAndColumn) {
  D3DXMATRIX m(2, 0, 0, 7, 0, 0, 3, 8, 0, 4, 4, 9, 1, 2, 3, 4);
  NormalizeMatrixAxes(&m);
  EXPECT_TRUE(VecNear(Row(m, 0), D3DXVECTOR3(1, 0, 0)));
  EXPECT_TRUE(VecNear(Row(m, 1), D3DXVECTOR3(0, 0, 1)));
  EXPECT_TRUE(VecNear(Row(m, 2), D3DXVECTOR3(0, 0.70710678f, 0.70710678f)));
  EXPECT_EQ(m._14, 7);
  EXPECT_EQ(m._24, 8);
  EXPECT_EQ(m._34, 9);
  EXPECT_TRUE(VecNear(Row(m, 3), D3DXVECTOR3(1, 2, 3)));
  EXPECT_EQ(m._44, 4);
}

TEST(MathHelpers, TurnTowardIsLimitedAndReportsTheCosine) {
  D3DXMATRIX model;
  D3DXMatrixTranslation(&model, 10, 0, 0);
  D3DXMATRIX out;
  float c = -2;
  // 90 degrees to the right: a 2-degree turn about the model's y axis, cosine 0.
  BuildTurnTowardRotation(&out, &model, D3DXVECTOR3(20, 0, 0), 2, &c);
  EXPECT_NEAR(c, 0, 1e-6);
  D3DXMATRIX expect;
  D3DXMatrixRotationY(&expect, 2 * kDegToRad);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&out._11)[i], (&expect._11)[i], 1e-6) << i;

  // Straight ahead: cosine 1 and no turn.
  BuildTurnTowardRotation(&out, &model, D3DXVECTOR3(10, 0, 50), 2, &c);
  EXPECT_EQ(c, 1.0f);
  EXPECT_TRUE(VecNear(Apply(D3DXVECTOR3(0, 0, 1), out), D3DXVECTOR3(0, 0, 1)));

  // A small angle below the limit turns all the way.
  BuildTurnTowardRotation(&out, &model, D3DXVECTOR3(11, 0, 100), 10, &c);
  D3DXVECTOR3 z = Apply(D3DXVECTOR3(0, 0, 1), out);
  D3DXVECTOR3 want(1, 0, 100);
  D3DXVec3Normalize(&want, &want);
  EXPECT_TRUE(VecNear(z, want));

  // Exactly behind, and the target at the model's own origin: a valid matrix.
  BuildTurnTowardRotation(&out, &model, D3DXVECTOR3(10, 0, -5), 3, &c);
  EXPECT_EQ(c, -1.0f);
  EXPECT_TRUE(AllFinite(out));
  EXPECT_NEAR(acosf(Apply(D3DXVECTOR3(0, 0, 1), out).z) / kDegToRad, 3, 1e-3);
  BuildTurnTowardRotation(&out, &model, D3DXVECTOR3(10, 0, 0), 3, &c);
  EXPECT_TRUE(AllFinite(out));
}

TEST(MathHelpers, AxisBillboardFacesTheCamera) {
  D3DXMATRIX cam;
  D3DXMatrixTranslation(&cam, 0, 0, -10);
  SetCameraMatrix(&cam);
  D3DXVECTOR3 axis(0, 2, 0), pos(5, 0, 0);
  D3DXMATRIX out;
  BuildAxisBillboard(&out, &axis, &pos);
  // z from the eye to the position, x = axis x z normalised, y the axis as given.
  D3DXVECTOR3 z(5, 0, 10);
  D3DXVec3Normalize(&z, &z);
  D3DXVECTOR3 x;
  D3DXVec3Cross(&x, &axis, &z);
  D3DXVec3Normalize(&x, &x);
  EXPECT_TRUE(VecNear(Row(out, 0), x));
  EXPECT_TRUE(VecNear(Row(out, 1), axis));
  EXPECT_TRUE(VecNear(Row(out, 2), z));
  EXPECT_TRUE(VecNear(Row(out, 3), pos));
  EXPECT_EQ(out._14, 0);
  EXPECT_EQ(out._44, 1);

  // The axis pointing at the eye: still a valid frame with the axis as its y.
  D3DXVECTOR3 along(0, 0, 1), ahead(0, 0, 10);
  BuildAxisBillboard(&out, &along, &ahead);
  EXPECT_TRUE(AllFinite(out));
  EXPECT_TRUE(VecNear(Row(out, 1), along));
  D3DXVECTOR3 x0 = Row(out, 0);
  EXPECT_NEAR(D3DXVec3Length(&x0), 1, 1e-5);
  SetCameraMatrix(nullptr);
}

TEST(MathHelpers, ProjectToScreenAndDistanceVolume) {
  D3DXMATRIX world, view, proj;
  D3DXMatrixTranslation(&world, 0, 0, 10);
  D3DXMatrixIdentity(&view);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0471976f, 4.0f / 3.0f, 0.5f, 35000);
  D3DXVECTOR3 s;
  ProjectToScreen(&s, &world, &view, &proj, 640, 480);
  EXPECT_FLOAT_EQ(s.x, 320);
  EXPECT_FLOAT_EQ(s.y, 240);
  EXPECT_FLOAT_EQ(s.z, 10);
  // A point up and to the right at the edge of the view: the top-right corner.
  float t = tanf(30 * kDegToRad);
  D3DXMatrixTranslation(&world, 10 * t * 4 / 3, 10 * t, 10);
  ProjectToScreen(&s, &world, &view, &proj, 640, 480);
  EXPECT_NEAR(s.x, 640, 1e-3);
  EXPECT_NEAR(s.y, 0, 1e-3);
  // Odd sizes use integer halves.
  D3DXMatrixTranslation(&world, 0, 0, 10);
  ProjectToScreen(&s, &world, &view, &proj, 641, 481);
  EXPECT_FLOAT_EQ(s.x, 320);
  // Behind the camera: negative depth.
  D3DXMatrixTranslation(&world, 0, 0, -10);
  ProjectToScreen(&s, &world, &view, &proj, 640, 480);
  EXPECT_LT(s.z, 0);

  D3DXMATRIX cam;
  D3DXMatrixTranslation(&cam, 100, 0, 0);
  SetCameraMatrix(&cam);
  struct {
    D3DXVECTOR3 p;
    LONG volume;
  } const volumes[] = {{{100, 0, 0}, 0},       {{100, 450, 0}, -2000}, {{100, 0, 900}, -4000},
                       {{5000, 0, 0}, -4000}, {{100, 0, -90}, -400}};
  for (const auto& v : volumes) {
    LONG vol = 1;
    GetDistanceVolume(&v.p, &vol);
    EXPECT_EQ(vol, v.volume) << v.p.x << ", " << v.p.y << ", " << v.p.z;
  }
  SetCameraMatrix(nullptr);
  // Before any camera was handed over the origin stands in for the eye (no crash).
  LONG vol = 1;
  D3DXVECTOR3 p(0, 450, 0);
  GetDistanceVolume(&p, &vol);
  EXPECT_EQ(vol, -2000);
}
