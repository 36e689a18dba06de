// The sphere, ray intersection and the bounding sphere.
#include <cmath>
#include <cstring>
#include <vector>

#include "d3dx9/mesh/mesh.h"
#include "plat.h"

// Builds a sphere mesh, tests rays against triangles and fits a sphere round a set of points. The
// sphere is assembled in vectors first, then copied into a mesh from d3dx::CreateMesh while both
// of its buffers are locked. D3DXIntersect reads the triangles of a mesh and hands them to
// D3DXIntersectTri, keeping the nearest hit and, on request, a list of hits. The functions that
// return an HRESULT log bad arguments and answer D3DERR_INVALIDCALL.
WIN_EXTERN_C_BEGIN

HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 dev, FLOAT radius, UINT slices, UINT stacks,
                                LPD3DXMESH* out, LPD3DXBUFFER* adjOut) {
  const char* call = "D3DXCreateSphere";
  if (!dev || !out || radius < 0 || slices < 2 || stacks < 2 || slices > 4096 || stacks > 4096) {
    plat::LogFailure(call, "invalid arguments (radius %g, %u slices, %u stacks)", radius, slices, stacks);
    return D3DERR_INVALIDCALL;
  }
  // Six packed floats in the order of D3DFVF_XYZ | D3DFVF_NORMAL, so the whole array can be copied
  // into the vertex buffer at once.
  struct V { float p[3], n[3]; };
  std::vector<V> verts;
  verts.push_back({{0, 0, radius}, {0, 0, 1}});
  // Each pole has a single vertex and only the stacks - 1 rings between them are generated: 4
  // slices and 3 stacks give 2 + 2 * 4 = 10 vertices and 16 faces.
  for (UINT i = 1; i < stacks; ++i) {
    float phi = float(M_PI) * i / stacks, z = cosf(phi), ring = sinf(phi);
    for (UINT j = 0; j < slices; ++j) {
      float th = 2 * float(M_PI) * j / slices, x = ring * cosf(th), y = ring * sinf(th);
      verts.push_back({{radius * x, radius * y, radius * z}, {x, y, z}});
    }
  }
  verts.push_back({{0, 0, -radius}, {0, 0, -1}});
  DWORD bottom = DWORD(verts.size() - 1);
  // Ring 0 is the one next to the top pole. The modulo closes a ring: with 8 slices ringV(1, 8) is
  // 1 + 8 + 0 = 9, the same vertex as ringV(1, 0).
  auto ringV = [&](UINT i, UINT j) { return DWORD(1 + i * slices + j % slices); };
  std::vector<DWORD> idx;
  // Each face wound clockwise seen from outside (Direct3D's front faces).
  auto tri = [&](DWORD a, DWORD b, DWORD c) {
    // The unit normals stand in for the positions, so the winding does not depend on the radius,
    // even when that is 0.
    const float *pa = verts[a].n, *pb = verts[b].n, *pc = verts[c].n;
    float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]}, e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float out = n[0] * (pa[0] + pb[0] + pc[0]) + n[1] * (pa[1] + pb[1] + pc[1]) + n[2] * (pa[2] + pb[2] + pc[2]);
    // A negative dot product with the sum of the corners means the face looks towards the centre;
    // swapping two corners turns it outward.
    if (out < 0) std::swap(b, c);
    idx.insert(idx.end(), {a, b, c});
  };
  for (UINT j = 0; j < slices; ++j) tri(0, ringV(0, j), ringV(0, j + 1));
  // Two triangles per quad between neighbouring rings. With 2 stacks there is one ring, this loop
  // does not run and both caps share that ring.
  for (UINT i = 0; i + 1 < stacks - 1; ++i)
    for (UINT j = 0; j < slices; ++j) {
      tri(ringV(i, j), ringV(i + 1, j), ringV(i + 1, j + 1));
      tri(ringV(i, j), ringV(i + 1, j + 1), ringV(i, j + 1));
    }
  for (UINT j = 0; j < slices; ++j) tri(bottom, ringV(stacks - 2, j + 1), ringV(stacks - 2, j));

  ID3DXMesh* mesh = nullptr;
  DWORD nf = DWORD(idx.size() / 3);
  HRESULT hr = d3dx::CreateMesh(nf, DWORD(verts.size()), D3DXMESH_MANAGED | (verts.size() > 0xFFFF ? D3DXMESH_32BIT : 0),
                                D3DFVF_XYZ | D3DFVF_NORMAL, dev, &mesh, call);
  if (FAILED(hr)) return hr;
  void *vp = nullptr, *ip = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, &vp)) || FAILED(mesh->LockIndexBuffer(0, &ip))) {
    plat::LogFailure(call, "cannot lock the mesh buffers");
    mesh->Release();
    return D3DERR_INVALIDCALL;
  }
  memcpy(vp, verts.data(), verts.size() * sizeof(V));
  // The index width comes from the mesh's own options, so the copy matches the buffer that was
  // really created.
  if (mesh->GetOptions() & D3DXMESH_32BIT) {
    memcpy(ip, idx.data(), idx.size() * 4);
  } else {
    for (size_t i = 0; i < idx.size(); ++i) static_cast<uint16_t*>(ip)[i] = uint16_t(idx[i]);
  }
  mesh->UnlockVertexBuffer();
  mesh->UnlockIndexBuffer();
  if (adjOut) {
    hr = D3DXCreateBuffer(nf * 3 * sizeof(DWORD), adjOut);
    if (SUCCEEDED(hr)) hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjOut)->GetBufferPointer()));
    if (FAILED(hr)) {
      mesh->Release();
      return hr;
    }
  }
  *out = mesh;
  return S_OK;
}

// Solves pos + t * dir = p0 + u * e1 + v * e2 by Cramer's rule. The distance is counted in lengths
// of dir, which is not normalised: for the triangle (0,0,0), (1,0,0), (0,1,0), a ray from
// (0.25,0.25,-1) along (0,0,1) gives u = v = 0.25 and distance 1, along (0,0,2) distance 0.5. The
// outputs may be null and are written only on a hit.
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pos, const D3DXVECTOR3* dir, FLOAT* pu, FLOAT* pv,
                             FLOAT* pdist) {
  // Both sides; in double so that edge hits are decided consistently.
  double e1[3] = {p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
  double e2[3] = {p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
  double d[3] = {dir->x, dir->y, dir->z};
  double pv3[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  double det = e1[0] * pv3[0] + e1[1] * pv3[1] + e1[2] * pv3[2];
  // Zero means that the ray runs parallel to the plane, the triangle has no area or dir is zero.
  // Either sign is accepted, which is what makes both sides count.
  if (det == 0) return FALSE;
  double t0[3] = {pos->x - p0->x, pos->y - p0->y, pos->z - p0->z};
  double u = (t0[0] * pv3[0] + t0[1] * pv3[1] + t0[2] * pv3[2]) / det;
  if (u < 0 || u > 1) return FALSE;
  double q[3] = {t0[1] * e1[2] - t0[2] * e1[1], t0[2] * e1[0] - t0[0] * e1[2], t0[0] * e1[1] - t0[1] * e1[0]};
  double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  if (v < 0 || u + v > 1) return FALSE;
  double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  if (t < 0) return FALSE;
  if (pu) *pu = float(u);
  if (pv) *pv = float(v);
  if (pdist) *pdist = float(t);
  return TRUE;
}

HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH mesh, const D3DXVECTOR3* pos, const D3DXVECTOR3* dir,
                             BOOL* hit, DWORD* faceIndex, FLOAT* pu, FLOAT* pv, FLOAT* pdist,
                             LPD3DXBUFFER* allHits, DWORD* hitCount) {
  const char* call = "D3DXIntersect";
  if (hit) *hit = FALSE;
  if (!mesh || !pos || !dir || !hit) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  DWORD nf = mesh->GetNumFaces(), nv = mesh->GetNumVertices(), stride = mesh->GetNumBytesPerVertex();
  bool i32 = mesh->GetOptions() & D3DXMESH_32BIT;
  void *vp = nullptr, *ip = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vp))) {
    plat::LogFailure(call, "cannot read the vertex buffer");
    return D3DERR_INVALIDCALL;
  }
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ip))) {
    mesh->UnlockVertexBuffer();
    plat::LogFailure(call, "cannot read the index buffer");
    return D3DERR_INVALIDCALL;
  }
  // Takes the position from the first 12 bytes of the vertex; the copy avoids any demand on
  // alignment.
  auto vertex = [&](DWORD i) {
    D3DXVECTOR3 p;
    memcpy(&p, static_cast<uint8_t*>(vp) + size_t(i) * stride, 12);
    return p;
  };
  std::vector<D3DXINTERSECTINFO> hits;
  D3DXINTERSECTINFO best{0, 0, 0, 0};
  bool any = false;
  for (DWORD f = 0; f < nf; ++f) {
    DWORD k[3];
    for (int j = 0; j < 3; ++j)
      k[j] = i32 ? static_cast<uint32_t*>(ip)[f * 3 + j] : static_cast<uint16_t*>(ip)[f * 3 + j];
    // A face that names a vertex outside the buffer is passed over, so vertex() stays within it.
    if (k[0] >= nv || k[1] >= nv || k[2] >= nv) continue;
    D3DXVECTOR3 a = vertex(k[0]), b = vertex(k[1]), c = vertex(k[2]);
    D3DXINTERSECTINFO h{f, 0, 0, 0};
    if (!D3DXIntersectTri(&a, &b, &c, pos, dir, &h.U, &h.V, &h.Dist)) continue;
    if (allHits) hits.push_back(h);
    // The strict comparison lets the lowest face index win when two hits are equally far.
    if (!any || h.Dist < best.Dist) best = h;
    any = true;
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  *hit = any;
  if (any) {
    if (faceIndex) *faceIndex = best.FaceIndex;
    if (pu) *pu = best.U;
    if (pv) *pv = best.V;
    if (pdist) *pdist = best.Dist;
  }
  // Without a list to fill, the count says only whether something was hit, 1 or 0. The list itself
  // is in face order, not sorted by distance, and stays null when nothing was hit.
  if (hitCount) *hitCount = DWORD(any ? (allHits ? hits.size() : 1) : 0);
  if (allHits) {
    *allHits = nullptr;
    if (!hits.empty()) {
      HRESULT hr = d3dx::CreateBufferFrom(hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO), allHits);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// The centre is the mean of the points and the radius the largest distance from it, so the sphere
// need not be the smallest: points at x = 0, 0 and 3 give centre 1 and radius 2, where 1.5 would
// do.
HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* first, DWORD n, DWORD stride,
                                         D3DXVECTOR3* centre, FLOAT* radius) {
  if (!first || !centre || !radius || n == 0 || stride < 12) {
    plat::LogFailure("D3DXComputeBoundingSphere", "invalid arguments");
    return D3DERR_INVALIDCALL;
  }
  auto at = [&](DWORD i) {
    D3DXVECTOR3 p;
    memcpy(&p, reinterpret_cast<const uint8_t*>(first) + size_t(i) * stride, 12);
    return p;
  };
  D3DXVECTOR3 sum(0, 0, 0);
  for (DWORD i = 0; i < n; ++i) sum += at(i);
  D3DXVECTOR3 c = sum / float(n);
  float r = 0;
  for (DWORD i = 0; i < n; ++i) {
    D3DXVECTOR3 d = at(i) - c;
    r = fmaxf(r, D3DXVec3Length(&d));
  }
  *centre = c;
  *radius = r;
  return S_OK;
}

WIN_EXTERN_C_END
