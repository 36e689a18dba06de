// CEdgeOutline: a position-and-normal copy of the mesh, the neighbour of each face edge, and
// per frame the edges between front and back faces as one line list.
#include "toolkit/edge_outline.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Finds a mesh's silhouette on the CPU and draws it as lines. Create copies the mesh into a
// compact layout and BuildAdjacency records which face lies across each edge, work done once. Each
// Draw then projects the vertices, marks every face as front or back, and writes the edges where
// the two meet into edgeBuffer. Around a device reset, OnLostDevice moves the buffers' bytes to
// ordinary memory and OnResetDevice rebuilds the buffers from them, while the adjacency in faces
// is kept throughout.
struct PosNormal {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
};
static_assert(sizeof(PosNormal) == 24, "prepared vertex");

struct LineVertex {
  D3DXVECTOR3 position;
  D3DCOLOR colour;
};
static_assert(sizeof(LineVertex) == 16, "line vertex");

constexpr DWORD kLineFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Black with alpha 0x64, which is 100 of 255 or about 39 percent opaque, so it needs alpha
// blending to look thin.
constexpr D3DCOLOR kLineColour = 0x64000000;

}  // namespace

CEdgeOutline::CEdgeOutline()
    : vertexBuffer(nullptr), indexBuffer(nullptr), vertexCount(0), indexCount(0),
      edgeBuffer(nullptr), positions(nullptr), faces(nullptr), front(nullptr), lineCount(0),
      keptVertices(nullptr), keptIndices(nullptr), keptVertexDesc{}, keptIndexDesc{} {}

CEdgeOutline::~CEdgeOutline() { Release(); }

BOOL CEdgeOutline::Create(IDirect3DDevice9* device, ID3DXMesh* mesh) {
  if (vertexBuffer || indexBuffer || edgeBuffer || positions || keptVertices) Release();  // made twice: no leak
  if (!device || !mesh) return 0;
  ID3DXMesh* clone = nullptr;
  // The clone drops everything but position and normal, so its vertices match PosNormal and the
  // original mesh is left untouched.
  if (FAILED(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL, device, &clone)) || !clone)
    return 0;
  ID3DXMesh* sorted = nullptr;
  HRESULT hr = clone->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr, &sorted);
  clone->Release();
  if (FAILED(hr) || !sorted) return 0;
  // Face numbers must stay below the kNoNeighbour marker: with 65535 faces the highest is 65534,
  // and one more face would make a real number equal the marker.
  if (sorted->GetNumFaces() > kNoNeighbour) {
    fprintf(stderr, "CEdgeOutline: %u faces are more than the outline handles (%u)\n",
            sorted->GetNumFaces(), kNoNeighbour);
    sorted->Release();
    return 0;
  }
  D3DVERTEXBUFFER_DESC vd;
  D3DINDEXBUFFER_DESC id;
  // The tests run in order and stop at the first failure, so no description is read from a buffer
  // that was not obtained. 32-bit indices are refused because the index code below reads WORDs.
  bool ok = SUCCEEDED(sorted->GetVertexBuffer(&vertexBuffer)) &&
            SUCCEEDED(vertexBuffer->GetDesc(&vd)) &&
            SUCCEEDED(sorted->GetIndexBuffer(&indexBuffer)) &&
            SUCCEEDED(indexBuffer->GetDesc(&id)) && id.Format == D3DFMT_INDEX16;
  // The buffers obtained above carry their own references, so they outlive the mesh object.
  sorted->Release();
  if (!ok) {
    Release();
    return 0;
  }
  vertexCount = vd.Size / sizeof(PosNormal);
  indexCount = id.Size / 2;
  DWORD faceCount = indexCount / 3;
  // Room for the worst case, in which all three edges of every face are drawn with two endpoints
  // each: 100 faces need 600 vertices. Draw relies on this and does no bounds check while writing.
  if (faceCount == 0 ||
      FAILED(device->CreateVertexBuffer(faceCount * 6 * sizeof(LineVertex), D3DUSAGE_WRITEONLY,
                                        kLineFVF, D3DPOOL_DEFAULT, &edgeBuffer, nullptr))) {
    edgeBuffer = nullptr;
    Release();
    return 0;
  }
  positions = new (std::nothrow) D3DXVECTOR3[vertexCount];
  faces = new (std::nothrow) EdgeFace[faceCount];
  front = new (std::nothrow) BOOL[faceCount];
  if (!positions || !faces || !front) {
    Release();
    return 0;
  }
  BuildAdjacency();
  // BuildAdjacency deletes faces when it meets an index past the vertices, and the null pointer is
  // how that reaches the caller.
  return faces ? 1 : 0;
}

void CEdgeOutline::BuildAdjacency() {
  if (!indexBuffer || !vertexBuffer || !faces) return;
  void* ib = nullptr;
  void* vb = nullptr;
  if (FAILED(indexBuffer->Lock(0, 0, &ib, D3DLOCK_READONLY))) return;
  if (FAILED(vertexBuffer->Lock(0, 0, &vb, D3DLOCK_READONLY))) {
    indexBuffer->Unlock();
    return;
  }
  const WORD* idx = static_cast<const WORD*>(ib);
  const PosNormal* v = static_cast<const PosNormal*>(vb);
  DWORD faceCount = indexCount / 3;
  bool badIndex = false;
  for (DWORD f = 0; f < faceCount; ++f) {
    const WORD* i = idx + f * 3;
    const WORD ends[3][2] = {{i[0], i[1]}, {i[1], i[2]}, {i[2], i[0]}};
    for (int e = 0; e < 3; ++e) {
      faces[f].neighbour[e] = kNoNeighbour;
      for (int k = 0; k < 2; ++k) {
        // An index past the vertices would read outside the locked buffer, so a zero point stands
        // in and the whole outline is given up after the loops.
        if (ends[e][k] < vertexCount) {
          faces[f].edge[e][k] = v[ends[e][k]].position;
        } else {
          faces[f].edge[e][k] = D3DXVECTOR3(0, 0, 0);
          badIndex = true;
        }
      }
    }
  }
  // Compares every pair of faces, so the cost grows with the square of the count: 1000 faces take
  // a million comparisons. Faces are matched by index, not position, so two faces that meet at
  // duplicated vertices are not neighbours and that edge counts as open.
  for (DWORD a = 0; a < faceCount; ++a) {
    const WORD* ia = idx + a * 3;
    for (DWORD b = 0; b < faceCount; ++b) {
      const WORD* ib3 = idx + b * 3;
      int shared = 0, bits = 0;
      for (int k = 0; k < 3; ++k) {
        if (ia[k] == ib3[0] || ia[k] == ib3[1] || ia[k] == ib3[2]) {
          ++shared;
          bits |= 1 << k;
        }
      }
      // Exactly two common vertices make a shared edge. This also skips a face compared with
      // itself, which shares three.
      if (shared != 2) continue;
      // The bits name the corners of a that b shares. With a = 4,5,6 and b = 6,5,9, corners 1 and
      // 2 match, bits is 6, and b becomes the neighbour across edge 1. If several faces share an
      // edge, the last one found is kept.
      if (bits == 3) faces[a].neighbour[0] = b;
      else if (bits == 6) faces[a].neighbour[1] = b;
      else if (bits == 5) faces[a].neighbour[2] = b;
    }
  }
  vertexBuffer->Unlock();
  indexBuffer->Unlock();
  if (badIndex) {
    fprintf(stderr, "CEdgeOutline: the mesh has indices past its vertices; no outline\n");
    delete[] faces;
    faces = nullptr;
  }
}

void CEdgeOutline::Draw(IDirect3DDevice9* device, D3DXMATRIX world) {
  lineCount = 0;
  // A record that Create did not finish draws nothing.
  if (!vertexBuffer || !indexBuffer || !edgeBuffer || !positions || !faces || !front) return;
  D3DXMATRIX projection, view, current, m;
  device->GetTransform(D3DTS_PROJECTION, &projection);
  device->GetTransform(D3DTS_VIEW, &view);
  // The facing test uses the world transform already on the device, not the world argument, so the
  // two must agree.
  device->GetTransform(D3DTS_WORLD, &current);
  D3DXMatrixMultiply(&m, &current, &view);
  D3DXMatrixMultiply(&m, &m, &projection);

  void* ib = nullptr;
  void* vb = nullptr;
  void* eb = nullptr;
  if (FAILED(indexBuffer->Lock(0, 0, &ib, D3DLOCK_READONLY))) return;
  if (FAILED(vertexBuffer->Lock(0, 0, &vb, D3DLOCK_READONLY))) {
    indexBuffer->Unlock();
    return;
  }
  const WORD* idx = static_cast<const WORD*>(ib);
  const PosNormal* v = static_cast<const PosNormal*>(vb);
  for (DWORD i = 0; i < vertexCount; ++i) D3DXVec3TransformCoord(&positions[i], &v[i].position, &m);
  DWORD faceCount = indexCount / 3;
  for (DWORD f = 0; f < faceCount; ++f) {
    const D3DXVECTOR3& a = positions[idx[f * 3]];
    const D3DXVECTOR3& b = positions[idx[f * 3 + 1]];
    const D3DXVECTOR3& c = positions[idx[f * 3 + 2]];
    // The sign of the projected area gives the winding. With y up, (0,0), (0,1), (1,0) runs
    // clockwise and yields -1, a front face. A face seen exactly edge-on yields 0 and counts as
    // back.
    front[f] = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < 0.0f;
  }
  if (FAILED(edgeBuffer->Lock(0, 0, &eb, 0))) {
    vertexBuffer->Unlock();
    indexBuffer->Unlock();
    return;
  }
  LineVertex* out = static_cast<LineVertex*>(eb);
  DWORD n = 0;
  for (DWORD f = 0; f < faceCount; ++f) {
    if (!front[f]) continue;
    for (int e = 0; e < 3; ++e) {
      DWORD nb = faces[f].neighbour[e];
      // Only front faces emit edges, so an edge between a front and a back face is written once,
      // from its front side.
      if (nb == kNoNeighbour || !front[nb]) {
        // The endpoints are in model space, unlike positions, because the device transforms them
        // again when it draws the lines.
        out[n++] = {faces[f].edge[e][0], kLineColour};
        out[n++] = {faces[f].edge[e][1], kLineColour};
      }
    }
  }
  edgeBuffer->Unlock();
  vertexBuffer->Unlock();
  indexBuffer->Unlock();
  lineCount = n / 2;
  // Direct3D does not accept a draw of zero primitives.
  if (n == 0) return;
  // Pull the lines slightly toward the camera so the mesh's own surface does not hide them.
  D3DXMATRIX pulled = projection;
  // This lowers clip z by 0.001 and leaves w alone, so the depth shift is 0.001 / w: 0.0001 at
  // view depth 10, and less farther away.
  pulled._43 -= 0.001f;
  device->SetTransform(D3DTS_PROJECTION, &pulled);
  device->SetFVF(kLineFVF);
  device->SetStreamSource(0, edgeBuffer, 0, sizeof(LineVertex));
  device->DrawPrimitive(D3DPT_LINELIST, 0, n / 2);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTransform(D3DTS_WORLD, &world);
}

namespace {

// A copy of a whole buffer's bytes, or null when it cannot be read.
template <class Buffer>
BYTE* CopyOut(Buffer* buffer, UINT size) {
  void* p = nullptr;
  // The caller owns the copy and frees it with delete[]. One byte is allocated for size 0, so null
  // can only mean failure.
  BYTE* copy = new (std::nothrow) BYTE[size ? size : 1];
  if (!copy || FAILED(buffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
    delete[] copy;
    return nullptr;
  }
  memcpy(copy, p, size);
  buffer->Unlock();
  return copy;
}

template <class Buffer>
bool CopyIn(Buffer* buffer, const BYTE* bytes, UINT size) {
  void* p = nullptr;
  if (FAILED(buffer->Lock(0, 0, &p, 0))) return false;
  memcpy(p, bytes, size);
  buffer->Unlock();
  return true;
}

}  // namespace

void CEdgeOutline::OnLostDevice() {
  if (!vertexBuffer || !indexBuffer || !edgeBuffer || !faces) return;  // nothing prepared
  bool ok = SUCCEEDED(vertexBuffer->GetDesc(&keptVertexDesc)) &&
            SUCCEEDED(indexBuffer->GetDesc(&keptIndexDesc));
  if (ok) {
    keptVertices = CopyOut(vertexBuffer, keptVertexDesc.Size);
    keptIndices = CopyOut(indexBuffer, keptIndexDesc.Size);
  }
  if (!ok || !keptVertices || !keptIndices) {
    fprintf(stderr, "CEdgeOutline: the prepared mesh cannot be kept over the reset; no outline\n");
    // Giving up the outline still frees the default-pool buffers, which would otherwise make the
    // device's Reset fail.
    Release();
    return;
  }
  edgeBuffer->Release();
  vertexBuffer->Release();
  indexBuffer->Release();
  // With these pointers null, Draw returns early and a second OnLostDevice leaves the kept copies
  // alone until the reset succeeds.
  edgeBuffer = nullptr;
  vertexBuffer = nullptr;
  indexBuffer = nullptr;
}

void CEdgeOutline::OnResetDevice(IDirect3DDevice9* device) {
  if (!keptVertices || !keptIndices) return;
  const D3DVERTEXBUFFER_DESC& vd = keptVertexDesc;
  const D3DINDEXBUFFER_DESC& id = keptIndexDesc;
  DWORD faceCount = indexCount / 3;
  // The edge buffer gets no contents back because each Draw fills it anew. vertexCount and
  // indexCount were not cleared, so the sizes still hold.
  bool ok =
      SUCCEEDED(device->CreateVertexBuffer(vd.Size, vd.Usage, vd.FVF, vd.Pool, &vertexBuffer,
                                           nullptr)) &&
      CopyIn(vertexBuffer, keptVertices, vd.Size) &&
      SUCCEEDED(device->CreateIndexBuffer(id.Size, id.Usage, id.Format, id.Pool, &indexBuffer,
                                          nullptr)) &&
      CopyIn(indexBuffer, keptIndices, id.Size) &&
      SUCCEEDED(device->CreateVertexBuffer(faceCount * 6 * sizeof(LineVertex), D3DUSAGE_WRITEONLY,
                                           kLineFVF, D3DPOOL_DEFAULT, &edgeBuffer, nullptr));
  // The copies are freed whether or not the rebuild worked; after a failure Release also drops any
  // buffer that was already made.
  delete[] keptVertices;
  delete[] keptIndices;
  keptVertices = keptIndices = nullptr;
  if (!ok) {
    fprintf(stderr, "CEdgeOutline: the buffers cannot be made again after the reset; no outline\n");
    Release();
  }
}

// Every pointer is nulled after it is freed, so this may run repeatedly, on a half-built record,
// or before another Create.
void CEdgeOutline::Release() {
  delete[] keptVertices;
  delete[] keptIndices;
  keptVertices = keptIndices = nullptr;
  delete[] positions;
  positions = nullptr;
  delete[] faces;
  faces = nullptr;
  delete[] front;
  front = nullptr;
  if (edgeBuffer) {
    edgeBuffer->Release();
    edgeBuffer = nullptr;
  }
  if (vertexBuffer) {
    vertexBuffer->Release();
    vertexBuffer = nullptr;
  }
  if (indexBuffer) {
    indexBuffer->Release();
    indexBuffer = nullptr;
  }
  vertexCount = 0;
  indexCount = 0;
}
