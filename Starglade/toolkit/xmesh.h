// One .x mesh with its materials and the textures they name, and the transform-object base.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// The degree-to-radian factor of every angle that crosses the toolkit's interfaces.
constexpr float kDegToRad = 0.017453292f;

class CXMesh {
 public:
  CXMesh();
  ~CXMesh();
  CXMesh(const CXMesh&) = delete;
  CXMesh& operator=(const CXMesh&) = delete;

  // 1 loaded, 0 failed (no message; the record stays empty). Texture names are found
  // relative to the current directory. A loaded record is freed first.
  BOOL Load(IDirect3DDevice9* device, const char* file);
  void Free();
  void Draw(IDirect3DDevice9* device);
  void DrawUntextured(IDirect3DDevice9* device);
  void DrawWithMaterial(IDirect3DDevice9* device, D3DMATERIAL9 material);

  IDirect3DTexture9** textures;
  D3DMATERIAL9* materials;
  ID3DXMesh* mesh;
  DWORD materialCount;
};

// A world matrix (row vectors: a model point p lands at p x world) and a borrowed mesh. Every
// placement call multiplies on the right, so calls act in the order made, about the world
// origin; AlignForwardTo alone works in the object's own space.
class CObject3D {
 public:
  CObject3D();

  virtual void SetWorldTransform(IDirect3DDevice9* device);
  virtual void Draw(IDirect3DDevice9* device);

  void ResetMatrix();
  void RotateX(float degrees);
  void RotateY(float degrees);
  void RotateZ(float degrees);
  void RotateAxis(const D3DXVECTOR3* axis, float degrees);
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);
  void MultiplyWorld(IDirect3DDevice9* device, const D3DXMATRIX* matrix);
  // Turns the object about its own origin until its +Z axis points along matrix's +Z axis.
  void AlignForwardTo(const D3DXMATRIX* matrix);

  D3DXMATRIX world;
  CXMesh* mesh;  // borrowed; the owner assigns it before the first draw
};
