// CCamera, ViewFrustum and the 3D math helpers.
#include "toolkit/camera.h"

#include <cmath>
#include <cstdio>

// Turns world matrices into what a frame needs: view and projection transforms, culling planes,
// facing rotations, screen positions, sound attenuation and ray hits. CCamera writes its results
// to the device, while the free functions work on the matrices passed in. Billboards and distance
// volumes also read the shared camera pointer through CameraEye, so SetCameraMatrix has to run
// before their results follow the camera. BuildViewFrustum likewise has to fill a frustum before
// IsSphereInFrustum can test against it.
const D3DXMATRIX* g_CameraMatrix = nullptr;

namespace {

// The eye of the handed-over camera; the origin (with one stderr line) before any scene
// handed one over.
D3DXVECTOR3 CameraEye() {
  if (g_CameraMatrix) return D3DXVECTOR3(g_CameraMatrix->_41, g_CameraMatrix->_42, g_CameraMatrix->_43);
  static bool told = false;
  if (!told) {
    told = true;
    fprintf(stderr, "toolkit: no camera matrix set yet; the origin stands in for the eye\n");
  }
  return D3DXVECTOR3(0, 0, 0);
}

}  // namespace

CCamera::CCamera() : viewport{}, eye(0, 0, 0), aspect(0) {
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&projection);
}

void CCamera::ApplyView(IDirect3DDevice9* device) {
  D3DXMatrixInverse(&view, nullptr, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  eye = D3DXVECTOR3(world._41, world._42, world._43);
}

// The aspect comes from the viewport bound at this moment, so call it again after the viewport
// changes shape. 640 x 480 gives 1.333.
void CCamera::ApplyProjection(IDirect3DDevice9* device) {
  device->GetViewport(&viewport);
  aspect = static_cast<float>(viewport.Width) / static_cast<float>(viewport.Height);
  D3DXMatrixPerspectiveFovLH(&projection, 1.0471976f, aspect, 0.5f, 35000.0f);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Keeps the pointer, not a copy: the matrix must outlive its use here, and later changes to it are
// seen at once.
void SetCameraMatrix(const D3DXMATRIX* camera) { g_CameraMatrix = camera; }

void BuildViewFrustum(ViewFrustum* f, float fov, float aspect, float far, float near,
                      const D3DXMATRIX* m) {
  // fov is the full vertical angle in degrees, so half of it gives the slope of the top plane: 60
  // gives tan 30 = 0.577.
  float t = tanf(fov / 2 * kDegToRad);
  f->far = far;
  f->near = near;
  f->eye = D3DXVECTOR3(m->_41, m->_42, m->_43);
  f->dir = D3DXVECTOR3(m->_31, m->_32, m->_33) * 1.0f;
  float h = far * t;
  float w = aspect * far * t;
  D3DXVECTOR3 tl(-w, h, far), tr(w, h, far), bl(-w, -h, far), br(w, -h, far);
  D3DXVec3TransformCoord(&tl, &tl, m);
  D3DXVec3TransformCoord(&tr, &tr, m);
  D3DXVec3TransformCoord(&bl, &bl, m);
  D3DXVec3TransformCoord(&br, &br, m);
  // With the eye subtracted, the corners become directions along the frustum's four side edges, so
  // the cross product of two neighbours is the normal of the plane through them.
  tl -= f->eye;
  tr -= f->eye;
  bl -= f->eye;
  br -= f->eye;
  // The operand order makes each normal point outward. Here, in camera space, tl x tr is (0, 2 * w
  // * far, -2 * w * h), which points up and out; swapping the two would cull what is visible.
  D3DXVec3Cross(&f->top, &tl, &tr);
  D3DXVec3Normalize(&f->top, &f->top);
  D3DXVec3Cross(&f->bottom, &br, &bl);
  D3DXVec3Normalize(&f->bottom, &f->bottom);
  D3DXVec3Cross(&f->left, &bl, &tl);
  D3DXVec3Normalize(&f->left, &f->left);
  D3DXVec3Cross(&f->right, &tr, &br);
  D3DXVec3Normalize(&f->right, &f->right);
}

BOOL IsSphereInFrustum(const ViewFrustum* f, const D3DXVECTOR3* c, float r) {
  D3DXVECTOR3 v = *c - f->eye;
  float d = D3DXVec3Dot(&f->dir, &v);
  // The radius widens each limit, so a sphere that only touches a plane still counts as visible:
  // with near 0.5 and radius 2, a centre at depth -1.5 passes.
  if (f->near - r > d) return 0;
  if (d > f->far + r) return 0;
  if (D3DXVec3Dot(&f->top, &v) > r) return 0;
  if (D3DXVec3Dot(&f->bottom, &v) > r) return 0;
  if (D3DXVec3Dot(&f->left, &v) > r) return 0;
  if (D3DXVec3Dot(&f->right, &v) > r) return 0;
  return 1;
}

void NormalizeMatrixAxes(D3DXMATRIX* m) {
  for (int row = 0; row < 3; ++row) {
    D3DXVECTOR3 a(m->m[row][0], m->m[row][1], m->m[row][2]);
    D3DXVec3Normalize(&a, &a);
    m->m[row][0] = a.x;
    m->m[row][1] = a.y;
    m->m[row][2] = a.z;
  }
}

void BuildTurnTowardRotation(D3DXMATRIX* out, const D3DXMATRIX* m, D3DXVECTOR3 target,
                             float maxDegrees, float* outCos) {
  D3DXMATRIX inv;
  if (!D3DXMatrixInverse(&inv, nullptr, m)) {
    D3DXMatrixIdentity(out);
    if (outCos) *outCos = 1.0f;
    return;
  }
  D3DXVECTOR3 local;
  D3DXVec3TransformCoord(&local, &target, &inv);
  const D3DXVECTOR3 forward(0, 0, 1);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &forward, &local);
  D3DXVec3Normalize(&local, &local);
  float c = D3DXVec3Dot(&local, &forward);
  // Rounding can push the cosine just past 1 or -1, where acosf returns NaN.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  if (outCos) *outCos = c;
  // Only the turn is capped; *outCos already holds the full angle. A target on local +X gives
  // cosine 0 and 90 degrees, which maxDegrees 5 cuts to a 5 degree turn about +Y.
  float angle = acosf(c) * 57.295776f;
  if (angle > maxDegrees) angle = maxDegrees;
  if (D3DXVec3LengthSq(&axis) == 0.0f) {
    // Straight ahead (angle 0), exactly behind, or the target at the model's origin: no axis
    // to turn about. Behind, any axis across +Z will do; the model's y axis keeps it level.
    if (c < 0.0f && angle > 0.0f)
      axis = D3DXVECTOR3(0, 1, 0);
    else {
      D3DXMatrixIdentity(out);
      return;
    }
  }
  D3DXMatrixRotationAxis(out, &axis, angle * kDegToRad);
}

void BuildAxisBillboard(D3DXMATRIX* out, const D3DXVECTOR3* axis, const D3DXVECTOR3* position) {
  D3DXMatrixIdentity(out);
  D3DXVECTOR3 z = *position - CameraEye();
  D3DXVec3Normalize(&z, &z);
  D3DXVECTOR3 x, w;
  D3DXVec3Cross(&x, axis, &z);
  if (D3DXVec3LengthSq(&x) == 0.0f) {
    // The axis points at the eye (or z is zero): any x across the axis gives a valid frame.
    D3DXVECTOR3 helper = fabsf(axis->x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    D3DXVec3Cross(&x, axis, &helper);
    if (D3DXVec3LengthSq(&x) == 0.0f) x = D3DXVECTOR3(1, 0, 0);  // a zero axis
  }
  D3DXVec3Normalize(&x, &x);
  D3DXVec3Cross(&w, &x, axis);
  D3DXVec3Normalize(&w, &w);
  out->_11 = x.x;
  out->_12 = x.y;
  out->_13 = x.z;
  // The axis is copied as given, so its length becomes the y scale, while x and w have unit
  // length.
  out->_21 = axis->x;
  out->_22 = axis->y;
  out->_23 = axis->z;
  out->_31 = w.x;
  out->_32 = w.y;
  out->_33 = w.z;
  out->_41 = position->x;
  out->_42 = position->y;
  out->_43 = position->z;
}

void ProjectToScreen(D3DXVECTOR3* out, const D3DXMATRIX* world, const D3DXMATRIX* view,
                     const D3DXMATRIX* projection, int width, int height) {
  D3DXMATRIX m;
  D3DXMatrixMultiply(&m, world, view);
  D3DXMatrixMultiply(&m, &m, projection);
  out->z = m._44;
  // The model origin transforms to the product's fourth row, so dividing by _44 gives -1 to 1
  // across the screen: 0.5 at width 640 lands on 480. y is negated because pixels count downward.
  out->x = m._41 / out->z * width / 2.0f + width / 2;
  out->y = -m._42 / out->z * height / 2.0f + height / 2;
}

void GetDistanceVolume(const D3DXVECTOR3* position, LONG* volume) {
  D3DXVECTOR3 v = *position - CameraEye();
  float d = D3DXVec3Length(&v);
  // The cap keeps the result from going below -4000; 450 units give 5000 * 0.4, hence -2000.
  if (d > 900) d = 900;
  *volume = static_cast<LONG>(-(d * 10000 / 900) * 0.4f);
}

BOOL RayHitsMesh(const D3DXMATRIX* s, const D3DXMATRIX* w, ID3DXMesh* mesh) {
  if (!mesh) return 0;
  D3DXVECTOR3 p(s->_41, s->_42, s->_43);
  D3DXVECTOR3 q(0, 0, 1);
  D3DXVec3TransformCoord(&q, &q, s);
  D3DXMATRIX inv;
  if (!D3DXMatrixInverse(&inv, nullptr, w)) return 0;
  // The ray moves into the mesh's model space, so no vertex has to be transformed. Both points are
  // converted before the subtraction, which cancels the translation and leaves a direction.
  D3DXVec3TransformCoord(&p, &p, &inv);
  D3DXVec3TransformCoord(&q, &q, &inv);
  D3DXVECTOR3 dir = q - p;
  BOOL hit = 0;
  if (FAILED(D3DXIntersect(mesh, &p, &dir, &hit, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr)))
    return 0;
  return hit;
}
