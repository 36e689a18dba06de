// CXMesh: loading, freeing and drawing a mesh's subsets; CObject3D: placement.
#include "toolkit/xmesh.h"

#include <cmath>
#include <cstdio>
#include <new>

CXMesh::CXMesh() : textures(nullptr), materials(nullptr), mesh(nullptr), materialCount(0) {}

CXMesh::~CXMesh() { Free(); }

// Works in locals and assigns the members only once nothing can fail any more, so each failing
// return leaves the record empty and must itself release what it has gathered so far.
BOOL CXMesh::Load(IDirect3DDevice9* device, const char* file) {
  if (mesh || textures || materials) {
    fprintf(stderr, "CXMesh: \"%s\" loaded into a record still holding a mesh; freed first\n",
            file ? file : "");
    Free();
  }
  if (!file) return 0;
  ID3DXBuffer* buffer = nullptr;
  DWORD count = 0;
  ID3DXMesh* loaded = nullptr;
  if (FAILED(D3DXLoadMeshFromXA(file, D3DXMESH_SYSTEMMEM, device, nullptr, &buffer, nullptr,
                                &count, &loaded)) ||
      !loaded) {
    if (buffer) buffer->Release();
    return 0;
  }
  const D3DXMATERIAL* source =
      buffer ? static_cast<const D3DXMATERIAL*>(buffer->GetBufferPointer()) : nullptr;
  // A mesh without a material buffer still loads, but with a count of 0. The draw loops run over
  // materialCount, so such a mesh draws nothing.
  if (!source) count = 0;
  IDirect3DTexture9** texArray = count ? new (std::nothrow) IDirect3DTexture9*[count] : nullptr;
  D3DMATERIAL9* matArray = count ? new (std::nothrow) D3DMATERIAL9[count] : nullptr;
  // Either array may be the one that failed; delete[] accepts the null one.
  if (count && (!texArray || !matArray)) {
    delete[] texArray;
    delete[] matArray;
    if (buffer) buffer->Release();
    loaded->Release();
    return 0;
  }
  for (DWORD i = 0; i < count; ++i) {
    matArray[i] = source[i].MatD3D;
    // A .x material carries no ambient colour, so the diffuse one is used and ambient light tints
    // the surface alike.
    matArray[i].Ambient = matArray[i].Diffuse;
    texArray[i] = nullptr;
    const char* name = source[i].pTextureFilename;
    if (name && *name) {
      // A texture that cannot be made does not fail the load: its slot stays null, and Free and
      // Draw both accept that.
      if (FAILED(D3DXCreateTextureFromFileA(device, name, &texArray[i]))) texArray[i] = nullptr;
    }
  }
  if (buffer) buffer->Release();
  textures = texArray;
  materials = matArray;
  mesh = loaded;
  materialCount = count;
  return 1;
}

void CXMesh::Free() {
  delete[] materials;
  if (textures) {
    // Needs the old materialCount, which is why the count is zeroed only further down.
    for (DWORD i = 0; i < materialCount; ++i) {
      if (textures[i]) {
        textures[i]->Release();
        textures[i] = nullptr;
      }
    }
    delete[] textures;
  }
  if (mesh) mesh->Release();
  // With every member back at zero, a second Free, such as the destructor's, finds nothing to
  // release.
  materialCount = 0;
  textures = nullptr;
  materials = nullptr;
  mesh = nullptr;
}

void CXMesh::Draw(IDirect3DDevice9* device) {
  if (!mesh) return;
  for (DWORD i = 0; i < materialCount; ++i) {
    device->SetMaterial(&materials[i]);
    // A null slot unbinds the previous subset's texture, which would otherwise carry over to this
    // one.
    device->SetTexture(0, textures[i]);
    mesh->DrawSubset(i);
  }
}

// Leaves texture stage 0 alone, so whatever the caller has bound there stays in effect.
void CXMesh::DrawUntextured(IDirect3DDevice9* device) {
  if (!mesh) return;
  for (DWORD i = 0; i < materialCount; ++i) {
    device->SetMaterial(&materials[i]);
    mesh->DrawSubset(i);
  }
}

void CXMesh::DrawWithMaterial(IDirect3DDevice9* device, D3DMATERIAL9 material) {
  if (!mesh) return;
  for (DWORD i = 0; i < materialCount; ++i) {
    device->SetMaterial(&material);
    mesh->DrawSubset(i);
  }
}

// ---------------------------------------------------------------- CObject3D

CObject3D::CObject3D() : mesh(nullptr) { D3DXMatrixIdentity(&world); }

void CObject3D::SetWorldTransform(IDirect3DDevice9* device) {
  device->SetTransform(D3DTS_WORLD, &world);
}

// Does not send the world matrix to the device; SetWorldTransform has to come first.
void CObject3D::Draw(IDirect3DDevice9* device) {
  if (mesh) mesh->Draw(device);
}

void CObject3D::ResetMatrix() { D3DXMatrixIdentity(&world); }

void CObject3D::RotateX(float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationX(&m, degrees * kDegToRad);
  // The new turn stands on the right, so it also swings the position: after Translate(5, 0, 0),
  // RotateY(90) takes the object's origin to (0, 0, -5).
  D3DXMatrixMultiply(&world, &world, &m);
}

void CObject3D::RotateY(float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, degrees * kDegToRad);
  D3DXMatrixMultiply(&world, &world, &m);
}

void CObject3D::RotateZ(float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, degrees * kDegToRad);
  D3DXMatrixMultiply(&world, &world, &m);
}

void CObject3D::RotateAxis(const D3DXVECTOR3* axis, float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, axis, degrees * kDegToRad);
  D3DXMatrixMultiply(&world, &world, &m);
}

void CObject3D::Translate(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  D3DXMatrixMultiply(&world, &world, &m);
}

void CObject3D::Scale(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, x, y, z);
  // Scales the position too: an object at x = 3 is at x = 6 after Scale(2, 1, 1).
  D3DXMatrixMultiply(&world, &world, &m);
}

// Unlike the other placement calls, this one also sends the result to the device at once.
void CObject3D::MultiplyWorld(IDirect3DDevice9* device, const D3DXMATRIX* matrix) {
  D3DXMatrixMultiply(&world, &world, matrix);
  device->SetTransform(D3DTS_WORLD, &world);
}

void CObject3D::AlignForwardTo(const D3DXMATRIX* matrix) {
  D3DXMATRIX inv;
  if (!D3DXMatrixInverse(&inv, nullptr, &world)) return;  // a flattened object keeps its world
  D3DXVECTOR3 a(world._31, world._32, world._33);
  D3DXVECTOR3 b(matrix->_31, matrix->_32, matrix->_33);
  // Both directions go into the object's own space, where a comes out as its +Z axis (0, 0, 1) up
  // to rounding. The turn found there stays correct even if world holds a scale.
  D3DXVec3TransformNormal(&a, &a, &inv);
  D3DXVec3TransformNormal(&b, &b, &inv);
  D3DXVec3Normalize(&a, &a);
  D3DXVec3Normalize(&b, &b);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &a, &b);
  float dot = D3DXVec3Dot(&a, &b);
  // Rounding can carry the dot product just outside -1..1.
  if (dot > 1.0f) dot = 1.0f;
  // Outside -1..1 acosf gives NaN, which would spoil the whole world matrix.
  if (dot < -1.0f) dot = -1.0f;
  float angle = acosf(dot);
  // For unit vectors this is the squared sine of the angle, so it is near zero both when they
  // agree and when they are opposed; the sign of dot tells which.
  if (D3DXVec3LengthSq(&axis) < 1e-12f) {
    if (dot > 0.0f) return;  // already aligned: unchanged
    // Opposite: any axis perpendicular to a turns it by half a turn.
    D3DXVECTOR3 helper = fabsf(a.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    // The helper is chosen so that it is not near parallel to a. For a = (0, 0, 1) it is (1, 0,
    // 0), and the axis becomes (0, 1, 0).
    D3DXVec3Cross(&axis, &a, &helper);
    if (D3DXVec3LengthSq(&axis) == 0.0f) return;  // a is zero: nothing to align
  }
  D3DXMATRIX r;
  D3DXMatrixRotationAxis(&r, &axis, angle);
  // On the left, r acts before world, so the object turns about its own origin and its position in
  // the fourth row is kept.
  D3DXMatrixMultiply(&world, &r, &world);
}
