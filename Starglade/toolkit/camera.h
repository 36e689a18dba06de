// The camera, the view frustum for sphere visibility tests and the shared 3D math helpers.
// Left-handed coordinates, row vectors; a matrix's rows 1 to 3 are its axes, row 4 its
// position. Angles are degrees unless said otherwise.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "toolkit/xmesh.h"

class CCamera : public CObject3D {
 public:
  CCamera();
  // view = inverse(world), set as D3DTS_VIEW; eye = world's fourth row.
  void ApplyView(IDirect3DDevice9* device);
  // 60 degrees vertical, the current viewport's aspect, near 0.5, far 35000.
  void ApplyProjection(IDirect3DDevice9* device);

  D3DVIEWPORT9 viewport;
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXVECTOR3 eye;
  float aspect;
};

struct ViewFrustum {
  float far;
  float near;
  D3DXVECTOR3 dir;  // the camera matrix's third row
  D3DXVECTOR3 eye;  // the camera matrix's fourth row
  // Outward unit normals of the side planes through the eye.
  D3DXVECTOR3 top;
  D3DXVECTOR3 bottom;
  D3DXVECTOR3 right;
  D3DXVECTOR3 left;
};

extern CCamera g_Camera;
extern ViewFrustum g_ViewFrustum;
// The camera's world matrix once a scene has handed it over (SetCameraMatrix); NULL before.
extern const D3DXMATRIX* g_CameraMatrix;

void SetCameraMatrix(const D3DXMATRIX* camera);
void BuildViewFrustum(ViewFrustum* frustum, float fov, float aspect, float far, float near,
                      const D3DXMATRIX* camera);
BOOL IsSphereInFrustum(const ViewFrustum* frustum, const D3DXVECTOR3* centre, float radius);
void NormalizeMatrixAxes(D3DXMATRIX* matrix);
// A turn of matrix's +Z toward target by at most maxDegrees, in matrix's own space
// (apply as out x world); *outCos = cosine of the whole angle to the target.
void BuildTurnTowardRotation(D3DXMATRIX* out, const D3DXMATRIX* matrix, D3DXVECTOR3 target,
                             float maxDegrees, float* outCos);
// Stands at position, y along axis, turned about it toward the camera.
void BuildAxisBillboard(D3DXMATRIX* out, const D3DXVECTOR3* axis, const D3DXVECTOR3* position);
// The model origin of world in pixels of width x height; out->z is the depth (negative
// behind the camera: test it before using x and y).
void ProjectToScreen(D3DXVECTOR3* out, const D3DXMATRIX* world, const D3DXMATRIX* view,
                     const D3DXMATRIX* projection, int width, int height);
// 0 at the camera to -4000 (hundredths of a decibel) at 900 units and beyond.
void GetDistanceVolume(const D3DXVECTOR3* position, LONG* volume);
// Does the forward (+Z) ray of shooter hit mesh placed at meshWorld, anywhere ahead?
BOOL RayHitsMesh(const D3DXMATRIX* shooter, const D3DXMATRIX* meshWorld, ID3DXMesh* mesh);
