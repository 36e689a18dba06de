// The silhouette of one mesh as thin semi-transparent black lines: every edge where a face
// turned to the camera meets a face turned away, or no face at all.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "toolkit/device_resource.h"

// The neighbour index that means "no face across this edge"; a mesh may have at most
// kNoNeighbour faces.
constexpr DWORD kNoNeighbour = 0xFFFF;

struct EdgeFace {
  DWORD neighbour[3];     // across edge 0 (vertex 0-1), 1 (1-2), 2 (2-0), or kNoNeighbour
  D3DXVECTOR3 edge[3][2];  // model-space endpoints of each edge
};

class CEdgeOutline : public CDeviceResource {
 public:
  CEdgeOutline();
  ~CEdgeOutline();

  // 1 prepared, 0 failed (the record then draws nothing).
  BOOL Create(IDirect3DDevice9* device, ID3DXMesh* mesh);
  void BuildAdjacency();
  // Draw with the device's world transform set to world; lighting off, blending on.
  void Draw(IDirect3DDevice9* device, D3DXMATRIX world);
  void Release();
  // The three buffers live in the default pool: before a reset the prepared copy is kept in
  // memory and the buffers are let go; after it they are made again from that copy (the
  // neighbours and the arrays stay as they are).
  void OnLostDevice() override;
  void OnResetDevice(IDirect3DDevice9* device) override;

  IDirect3DVertexBuffer9* vertexBuffer;
  IDirect3DIndexBuffer9* indexBuffer;
  DWORD vertexCount;
  DWORD indexCount;
  IDirect3DVertexBuffer9* edgeBuffer;
  D3DXVECTOR3* positions;
  EdgeFace* faces;
  BOOL* front;
  DWORD lineCount;  // lines in the last Draw
  // Between OnLostDevice and OnResetDevice: the prepared copy's bytes and descriptions.
  BYTE* keptVertices;
  BYTE* keptIndices;
  D3DVERTEXBUFFER_DESC keptVertexDesc;
  D3DINDEXBUFFER_DESC keptIndexDesc;
};

extern CEdgeOutline g_EdgeOutline;
