// What the mesh files of D3DX share: vertex layouts from FVF codes, mesh creation and
// buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "d3dx9mesh.h"

namespace d3dx {

// Byte offsets of the components of an FVF vertex (-1: absent).
struct VertexLayout {
  bool valid = false;
  uint32_t stride = 0;
  int position = -1, positionFloats = 0, normal = -1, psize = -1, diffuse = -1, specular = -1;
  uint32_t texCount = 0;
  int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t texFloats[8] = {};
};
VertexLayout LayoutOf(DWORD fvf);

// A new mesh (see D3DXCreateMeshFVF); *why set on failure.
HRESULT CreateMesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* dev,
                   ID3DXMesh** out, const char* call);

// A buffer holding a copy of the bytes.
HRESULT CreateBufferFrom(const void* data, size_t size, ID3DXBuffer** out);

}  // namespace d3dx
