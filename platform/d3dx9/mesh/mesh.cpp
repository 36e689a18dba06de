// ID3DXMesh: vertices and indices in the device's buffers, one attribute per face kept
// here, an attribute table after an attribute sort.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <numeric>
#include <tuple>

#include "d3dx9/mesh/mesh.h"
#include "plat.h"

namespace d3dx {

// Creates and serves Direct3D 9 triangle meshes whose vertices and indices live in device buffers,
// while face attributes and the attribute table stay in ordinary memory. CreateMesh checks the
// request, works out the vertex layout from the FVF code and has Mesh::Init make the buffers.
// Cloning and optimising obtain their result through the same function and then fill it. Drawing
// uses cached face runs per attribute, rebuilt on demand, so code that changes indices, attributes
// or the table has to clear runsValid_.
VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout l;
  uint32_t off = 0;
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  switch (pos) {
    case D3DFVF_XYZ: l.positionFloats = 3; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: l.positionFloats = 4; break;
    // The blended formats add one to five weights to the three coordinates, and the weights are
    // counted as part of the position.
    case D3DFVF_XYZB1: l.positionFloats = 4; break;
    case D3DFVF_XYZB2: l.positionFloats = 5; break;
    case D3DFVF_XYZB3: l.positionFloats = 6; break;
    case D3DFVF_XYZB4: l.positionFloats = 7; break;
    case D3DFVF_XYZB5: l.positionFloats = 8; break;
    default: return l;  // a mesh needs positions
  }
  l.position = 0;
  off = 4 * l.positionFloats;
  // The FVF rules fix this order, so each offset is the sum of what precedes it. XYZ, normal,
  // diffuse and one 2D texture set give offsets 0, 12, 24 and 28 and a stride of 36.
  if (fvf & D3DFVF_NORMAL) { l.normal = int(off); off += 12; }
  if (fvf & D3DFVF_PSIZE) { l.psize = int(off); off += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = int(off); off += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = int(off); off += 4; }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Direct3D 9 allows at most eight texture sets. Leaving here skips the line that sets valid, so
  // CreateMesh refuses the format.
  if (l.texCount > 8) return l;
  for (uint32_t i = 0; i < l.texCount; ++i) {
    // Each set has a two-bit size code from bit 16 upwards, and the codes are not in size order: 0
    // means 2 floats, 1 means 3, 2 means 4 and 3 means 1.
    static const uint32_t kFloats[4] = {2, 3, 4, 1};
    l.texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    l.tex[i] = int(off);
    off += 4 * l.texFloats[i];
  }
  l.stride = off;
  l.valid = true;
  return l;
}

namespace {

// Mask of the creation options a mesh stores. Optimize uses it as well, to pick the creation
// options out of its combined flags.
constexpr DWORD kOptionBits = 0x1FFFF;

D3DPOOL PoolOf(DWORD options, bool index) {
  DWORD sys = index ? D3DXMESH_IB_SYSTEMMEM : D3DXMESH_VB_SYSTEMMEM;
  DWORD man = index ? D3DXMESH_IB_MANAGED : D3DXMESH_VB_MANAGED;
  // System memory wins if both pool flags are set; with neither, the buffer goes to the default
  // pool.
  return (options & sys) ? D3DPOOL_SYSTEMMEM : (options & man) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
}

DWORD UsageOf(DWORD options, bool index) {
  DWORD u = 0;
  if (options & (index ? D3DXMESH_IB_WRITEONLY : D3DXMESH_VB_WRITEONLY)) u |= D3DUSAGE_WRITEONLY;
  if (options & (index ? D3DXMESH_IB_DYNAMIC : D3DXMESH_VB_DYNAMIC)) u |= D3DUSAGE_DYNAMIC;
  if (options & (index ? D3DXMESH_IB_SOFTWAREPROCESSING : D3DXMESH_VB_SOFTWAREPROCESSING))
    u |= D3DUSAGE_SOFTWAREPROCESSING;
  // These last four flags have no separate vertex and index forms, so they apply to both buffers.
  if (options & D3DXMESH_DONOTCLIP) u |= D3DUSAGE_DONOTCLIP;
  if (options & D3DXMESH_POINTS) u |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_RTPATCHES) u |= D3DUSAGE_RTPATCHES;
  if (options & D3DXMESH_NPATCHES) u |= D3DUSAGE_NPATCHES;
  return u;
}

class Mesh final : public ID3DXMesh {
 public:
  Mesh(IDirect3DDevice9* dev, DWORD faces, DWORD verts, DWORD options, DWORD fvf, const VertexLayout& l)
      : dev_(dev), faces_(faces), verts_(verts), options_(options & kOptionBits), fvf_(fvf), layout_(l),
        attribs_(faces, 0) {
    // The mesh keeps the device alive until its destructor releases this reference.
    dev_->AddRef();
  }

  // Kept out of the constructor so that a failed buffer can be reported as an HRESULT. After a
  // failure the caller releases the mesh, and the destructor copes with a buffer that is still
  // null.
  HRESULT Init(const char* call) {
    bool i32 = options_ & D3DXMESH_32BIT;
    HRESULT hr = dev_->CreateVertexBuffer(verts_ * layout_.stride, UsageOf(options_, false), fvf_,
                                          PoolOf(options_, false), &vb_, nullptr);
    if (FAILED(hr)) {
      plat::LogFailure(call, "CreateVertexBuffer(%u bytes) failed (0x%08X)", verts_ * layout_.stride, unsigned(hr));
      return hr;
    }
    hr = dev_->CreateIndexBuffer(faces_ * 3 * (i32 ? 4 : 2), UsageOf(options_, true),
                                 i32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options_, true), &ib_, nullptr);
    if (FAILED(hr)) {
      plat::LogFailure(call, "CreateIndexBuffer(%u faces) failed (0x%08X)", faces_, unsigned(hr));
      return hr;
    }
    return S_OK;
  }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT DrawSubset(DWORD id) override {
    if (!runsValid_) BuildRuns();
    auto it = runs_.find(id);
    if (it == runs_.end()) return S_OK;  // no face has that id
    dev_->SetFVF(fvf_);
    dev_->SetStreamSource(0, vb_, 0, layout_.stride);
    dev_->SetIndices(ib_);
    // An id can own several runs when the faces are unsorted, and each costs one draw call.
    // FaceStart is multiplied by 3 because the device wants a first index, not a first face.
    for (const D3DXATTRIBUTERANGE& r : it->second) {
      HRESULT hr = dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                              r.FaceStart * 3, r.FaceCount);
      if (FAILED(hr)) {
        plat::LogFailure("ID3DXMesh::DrawSubset", "DrawIndexedPrimitive failed (0x%08X)", unsigned(hr));
        return hr;
      }
    }
    return S_OK;
  }
  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return verts_; }
  DWORD GetFVF() override { return fvf_; }
  DWORD GetNumBytesPerVertex() override { return layout_.stride; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(LPDIRECT3DDEVICE9* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it; the two buffer getters below work
    // the same way.
    dev_->AddRef();
    *out = dev_;
    return S_OK;
  }
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 dev, LPD3DXMESH* out) override;
  HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    vb_->AddRef();
    *out = vb_;
    return S_OK;
  }
  HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    ib_->AddRef();
    *out = ib_;
    return S_OK;
  }
  HRESULT LockVertexBuffer(DWORD flags, LPVOID* out) override { return vb_->Lock(0, 0, out, flags); }
  HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, LPVOID* out) override { return ib_->Lock(0, 0, out, flags); }
  HRESULT UnlockIndexBuffer() override {
    // The cached runs hold vertex ranges taken from the indices, so they may no longer fit.
    runsValid_ = false;
    return ib_->Unlock();
  }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    // A null table asks only for the count, so a caller can size its array first. The array must
    // have room for all entries, because *size is not read as a limit.
    if (table) std::copy(table_.begin(), table_.end(), table);
    *size = DWORD(table_.size());
    return S_OK;
  }
  HRESULT GenerateAdjacency(FLOAT eps, DWORD* adj) override;

  // Hands out the mesh's own array rather than a device lock, so the flags have no effect.
  HRESULT LockAttributeBuffer(DWORD, DWORD** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = attribs_.empty() ? nullptr : attribs_.data();
    return S_OK;
  }
  HRESULT UnlockAttributeBuffer() override {
    // The caller may have changed attributes through the pointer, which would regroup the faces.
    runsValid_ = false;
    return S_OK;
  }
  HRESULT Optimize(DWORD flags, const DWORD* adjIn, DWORD* adjOut, DWORD* faceRemap,
                   LPD3DXBUFFER* vertexRemap, LPD3DXMESH* out) override;

  // Reads all indices as 32-bit values.
  bool ReadIndices(std::vector<uint32_t>* idx) {
    void* p = nullptr;
    if (FAILED(ib_->Lock(0, 0, &p, D3DLOCK_READONLY))) return false;
    // Sized from the face count, so callers can read three entries per face without further
    // checks.
    idx->resize(size_t(faces_) * 3);
    if (options_ & D3DXMESH_32BIT) {
      memcpy(idx->data(), p, idx->size() * 4);
    } else {
      const uint16_t* s = static_cast<const uint16_t*>(p);
      for (size_t i = 0; i < idx->size(); ++i) (*idx)[i] = s[i];
    }
    ib_->Unlock();
    return true;
  }
  // Expects exactly three indices per face, the size the buffer was created with.
  bool WriteIndices(const std::vector<uint32_t>& idx) {
    void* p = nullptr;
    if (FAILED(ib_->Lock(0, 0, &p, 0))) return false;
    if (options_ & D3DXMESH_32BIT) {
      memcpy(p, idx.data(), idx.size() * 4);
    } else {
      uint16_t* d = static_cast<uint16_t*>(p);
      // The narrowing loses nothing for indices below the vertex count, since CreateMesh insists
      // on 32-bit indices above 0xFFFF vertices.
      for (size_t i = 0; i < idx.size(); ++i) d[i] = uint16_t(idx[i]);
    }
    ib_->Unlock();
    runsValid_ = false;
    return true;
  }
  std::vector<DWORD>& Attributes() { return attribs_; }
  void SetTable(std::vector<D3DXATTRIBUTERANGE> t) {
    table_ = std::move(t);
    runsValid_ = false;
  }
  const VertexLayout& Layout() const { return layout_; }

 private:
  // Private, so that a mesh ends through Release and cannot be deleted or put on the stack from
  // outside. The null checks serve meshes whose Init failed part way.
  ~Mesh() {
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    dev_->Release();
  }

  // The face ranges of each attribute: the attribute table when there is one, otherwise
  // runs of consecutive faces.
  void BuildRuns() {
    runs_.clear();
    if (!table_.empty()) {
      for (const auto& r : table_) runs_[r.AttribId].push_back(r);
    } else {
      std::vector<uint32_t> idx;
      bool haveIdx = ReadIndices(&idx);
      // Attributes 0, 0, 1, 0 give id 0 two runs, faces 0 to 1 and face 3, and id 1 the single
      // face 2.
      for (DWORD f = 0; f < faces_;) {
        DWORD id = attribs_[f], start = f;
        uint32_t lo = UINT32_MAX, hi = 0;
        while (f < faces_ && attribs_[f] == id) {
          for (int k = 0; haveIdx && k < 3; ++k) {
            lo = std::min(lo, idx[f * 3 + k]);
            hi = std::max(hi, idx[f * 3 + k]);
          }
          ++f;
        }
        // Without readable indices the run claims the whole vertex range, which is wider than
        // needed but still covers the vertices it uses.
        if (!haveIdx || lo > hi) { lo = 0; hi = verts_ ? verts_ - 1 : 0; }
        // Both ends are inclusive, hence the + 1: vertices 5 to 9 make a count of 5.
        runs_[id].push_back({id, start, f - start, lo, hi - lo + 1});
      }
    }
    runsValid_ = true;
  }

  IDirect3DDevice9* dev_;
  ULONG refs_ = 1;
  DWORD faces_, verts_, options_, fvf_;
  VertexLayout layout_;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  // One id per face, in index buffer order; all start at 0.
  std::vector<DWORD> attribs_;
  // Empty until Optimize sorts by attribute or a clone copies a filled one. While it is empty,
  // BuildRuns scans attribs_ instead.
  std::vector<D3DXATTRIBUTERANGE> table_;
  // Derived data, to be trusted only while runsValid_ is true.
  std::map<DWORD, std::vector<D3DXATTRIBUTERANGE>> runs_;
  bool runsValid_ = false;
};

// The cast is valid only for meshes that CreateMesh made, as is the case for both callers.
Mesh* AsMesh(ID3DXMesh* m) { return static_cast<Mesh*>(m); }

// Copies one vertex between layouts: matching components, zero for what the source lacks.
void ConvertVertex(const uint8_t* src, const VertexLayout& sl, uint8_t* dst, const VertexLayout& dl) {
  memset(dst, 0, dl.stride);
  // Negative offsets mark components a layout lacks; if either side has none, the zeros from the
  // memset stay.
  auto copy = [&](int so, int dof, size_t n) {
    if (so >= 0 && dof >= 0) memcpy(dst + dof, src + so, n);
  };
  // The smaller count is copied, so going from plain XYZ to a format with blend weights leaves the
  // weights at 0.
  copy(sl.position, dl.position, 4 * size_t(std::min(sl.positionFloats, dl.positionFloats)));
  copy(sl.normal, dl.normal, 12);
  copy(sl.psize, dl.psize, 4);
  if (dl.diffuse >= 0) {
    // Diffuse is the exception to the zero fill: a missing colour becomes opaque white, since zero
    // would be transparent black.
    DWORD white = 0xFFFFFFFF;
    memcpy(dst + dl.diffuse, sl.diffuse >= 0 ? src + sl.diffuse : reinterpret_cast<uint8_t*>(&white), 4);
  }
  copy(sl.specular, dl.specular, 4);
  for (uint32_t i = 0; i < dl.texCount && i < sl.texCount; ++i)
    copy(sl.tex[i], dl.tex[i], 4 * size_t(std::min(sl.texFloats[i], dl.texFloats[i])));
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 dev, LPD3DXMESH* out) {
  const char* call = "ID3DXMesh::CloneMeshFVF";
  if (!out || !dev) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  ID3DXMesh* clone = nullptr;
  HRESULT hr = CreateMesh(faces_, verts_, options, fvf, dev, &clone, call);
  if (FAILED(hr)) return hr;
  Mesh* c = AsMesh(clone);
  std::vector<uint32_t> idx;
  void *src = nullptr, *dst = nullptr;
  // Passing through 32-bit values lets the clone have a different index width from the source.
  bool ok = ReadIndices(&idx) && c->WriteIndices(idx);
  if (ok && SUCCEEDED(vb_->Lock(0, 0, &src, D3DLOCK_READONLY))) {
    if (SUCCEEDED(c->LockVertexBuffer(0, &dst))) {
      for (DWORD v = 0; v < verts_; ++v)
        ConvertVertex(static_cast<uint8_t*>(src) + size_t(v) * layout_.stride, layout_,
                      static_cast<uint8_t*>(dst) + size_t(v) * c->layout_.stride, c->layout_);
      c->UnlockVertexBuffer();
    } else {
      ok = false;
    }
    // Reached whether or not the clone's lock succeeded, so the source is never left locked.
    vb_->Unlock();
  } else {
    ok = false;
  }
  if (!ok) {
    plat::LogFailure(call, "could not read or write the buffers");
    clone->Release();
    return D3DERR_INVALIDCALL;
  }
  // Faces and vertices keep their numbers in a clone, so the attributes and the table carry over
  // unchanged.
  c->attribs_ = attribs_;
  c->SetTable(table_);
  *out = clone;
  return S_OK;
}

HRESULT Mesh::GenerateAdjacency(FLOAT eps, DWORD* adj) {
  if (!adj) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> idx;
  void* p = nullptr;
  if (!ReadIndices(&idx) || FAILED(vb_->Lock(0, 0, &p, D3DLOCK_READONLY))) {
    plat::LogFailure("ID3DXMesh::GenerateAdjacency", "could not read the buffers");
    return D3DERR_INVALIDCALL;
  }
  // Point representatives: the lowest-numbered vertex at (nearly) the same position.
  std::vector<float> pos(size_t(verts_) * 3);
  // LayoutOf puts the position at offset 0 in valid layouts, and only its first three floats
  // matter here.
  for (DWORD v = 0; v < verts_; ++v)
    memcpy(&pos[v * 3], static_cast<uint8_t*>(p) + size_t(v) * layout_.stride, 12);
  vb_->Unlock();
  std::vector<DWORD> order(verts_), rep(verts_);
  std::iota(order.begin(), order.end(), 0);
  std::iota(rep.begin(), rep.end(), 0);
  // Sorting by x puts candidates for merging close together, so not all pairs need comparing. The
  // tie on vertex number keeps the order fully determined.
  std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return pos[a * 3] < pos[b * 3] || (pos[a * 3] == pos[b * 3] && a < b); });
  for (size_t i = 0; i < order.size(); ++i) {
    DWORD a = order[i];
    // Walks back through smaller x values and stops at the first gap wider than eps, as all
    // earlier ones are at least as far away.
    for (size_t j = i; j-- > 0;) {
      DWORD b = order[j];
      if (pos[a * 3] - pos[b * 3] > eps) break;
      // Taking rep[b] rather than b lets matches chain: with eps 0.1, vertices 0, 1 and 2 at x =
      // 0, 0.08 and 0.16 all get representative 0, although the outer two are 0.16 apart.
      if (std::fabs(pos[a * 3 + 1] - pos[b * 3 + 1]) <= eps && std::fabs(pos[a * 3 + 2] - pos[b * 3 + 2]) <= eps)
        rep[a] = std::min(rep[a], rep[b]);
    }
  }
  // A representative may itself have been merged into a lower vertex, so follow one more step.
  for (DWORD v = 0; v < verts_; ++v) rep[v] = rep[rep[v]];
  std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> edges;  // unordered edge -> face*3+edge
  for (DWORD f = 0; f < faces_; ++f)
    for (int e = 0; e < 3; ++e) {
      DWORD a = rep[idx[f * 3 + e]], b = rep[idx[f * 3 + (e + 1) % 3]];
      // An edge whose ends coincide has no length and gets no neighbour.
      if (a == b) continue;
      // Ordering the two ends gives the edge one key, although consistently wound neighbours run
      // along it in opposite directions.
      edges[{std::min(a, b), std::max(a, b)}].push_back(f * 3 + e);
    }
  // 0xFFFFFFFF means that no face lies across the edge, and it stays wherever the loop below finds
  // none.
  std::fill(adj, adj + size_t(faces_) * 3, 0xFFFFFFFF);
  // Dividing an entry by 3 gives its face. If entries 1 and 14 share an edge, faces 0 and 4 meet
  // there, so adj[1] = 4 and adj[14] = 0. If more than two faces share it, each takes the first
  // other face in the list.
  for (const auto& kv : edges)
    for (DWORD fe : kv.second)
      for (DWORD other : kv.second)
        if (other / 3 != fe / 3) {
          adj[fe] = other / 3;
          break;
        }
  return S_OK;
}

HRESULT Mesh::Optimize(DWORD flags, const DWORD*, DWORD* adjOut, DWORD* faceRemap,
                       LPD3DXBUFFER* vertexRemap, LPD3DXMESH* out) {
  const char* call = "ID3DXMesh::Optimize";
  const DWORD known = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                      D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS | D3DXMESHOPT_DONOTSPLIT |
                      D3DXMESHOPT_DEVICEINDEPENDENT | kOptionBits;
  if (!out || (flags & ~known)) {
    plat::LogFailure(call, out ? "unknown flags 0x%08X" : "no output mesh (flags 0x%08X)", unsigned(flags));
    return D3DERR_INVALIDCALL;
  }
  std::vector<uint32_t> idx;
  if (!ReadIndices(&idx)) {
    plat::LogFailure(call, "could not read the index buffer");
    return D3DERR_INVALIDCALL;
  }
  // Faces in attribute order (the cache and strip orders include it), stable within one id.
  std::vector<DWORD> faceOrder(faces_);
  // faceOrder maps new face numbers to old ones: attributes 1, 0, 1 sort to 1, 0, 2.
  std::iota(faceOrder.begin(), faceOrder.end(), 0);
  if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
    std::stable_sort(faceOrder.begin(), faceOrder.end(), [&](DWORD a, DWORD b) { return attribs_[a] < attribs_[b]; });
  // Vertices: all, or (COMPACT) only those a face uses, in their old order.
  std::vector<DWORD> newOf(verts_, 0xFFFFFFFF), oldOf;
  if ((flags & D3DXMESHOPT_COMPACT) && !(flags & D3DXMESHOPT_IGNOREVERTS)) {
    std::vector<bool> used(verts_, false);
    // The range test keeps a stray index from writing outside the array.
    for (uint32_t i : idx) if (i < verts_) used[i] = true;
    for (DWORD v = 0; v < verts_; ++v)
      if (used[v]) { newOf[v] = DWORD(oldOf.size()); oldOf.push_back(v); }
  } else {
    oldOf.resize(verts_);
    std::iota(oldOf.begin(), oldOf.end(), 0);
    std::iota(newOf.begin(), newOf.end(), 0);
  }
  ID3DXMesh* m = nullptr;
  // The format and so the stride stay the same, which is why whole vertices can be copied below
  // without conversion.
  HRESULT hr = CreateMesh(faces_, DWORD(oldOf.size()), flags & kOptionBits, fvf_, dev_, &m, call);
  if (FAILED(hr)) return hr;
  Mesh* o = AsMesh(m);
  std::vector<uint32_t> nidx(idx.size());
  for (DWORD f = 0; f < faces_; ++f) {
    for (int k = 0; k < 3; ++k) {
      // Faces move as a whole and their corners keep their order, so the winding is preserved.
      uint32_t v = idx[faceOrder[f] * 3 + k];
      nidx[f * 3 + k] = v < verts_ ? newOf[v] : 0;
    }
    o->attribs_[f] = attribs_[faceOrder[f]];
  }
  void *src = nullptr, *dst = nullptr;
  bool ok = o->WriteIndices(nidx) && SUCCEEDED(vb_->Lock(0, 0, &src, D3DLOCK_READONLY));
  if (ok) {
    if (SUCCEEDED(o->LockVertexBuffer(0, &dst))) {
      for (size_t v = 0; v < oldOf.size(); ++v)
        memcpy(static_cast<uint8_t*>(dst) + v * layout_.stride,
               static_cast<uint8_t*>(src) + size_t(oldOf[v]) * layout_.stride, layout_.stride);
      o->UnlockVertexBuffer();
    } else {
      ok = false;
    }
    vb_->Unlock();
  }
  if (!ok) {
    plat::LogFailure(call, "could not read or write the buffers");
    m->Release();
    return D3DERR_INVALIDCALL;
  }
  if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
    std::vector<D3DXATTRIBUTERANGE> table;
    // The faces are already sorted, so a change of id starts a new range and no id gets two.
    for (DWORD f = 0; f < faces_; ++f) {
      if (table.empty() || table.back().AttribId != o->attribs_[f])
        table.push_back({o->attribs_[f], f, 0, UINT32_MAX, 0});
      D3DXATTRIBUTERANGE& r = table.back();
      ++r.FaceCount;
      for (int k = 0; k < 3; ++k) {
        DWORD v = nidx[f * 3 + k];
        // The end has to be computed before VertexStart moves, because it depends on the old
        // start. Vertices 7, 4, 9 give start 7 count 1, then start 4 count 4, then start 4 count
        // 6. UINT32_MAX marks a range that has no vertex yet.
        DWORD end = std::max(r.VertexStart == UINT32_MAX ? v + 1 : r.VertexStart + r.VertexCount, v + 1);
        r.VertexStart = std::min(r.VertexStart, v);
        r.VertexCount = end - r.VertexStart;
      }
    }
    o->SetTable(std::move(table));
  }
  // Entry i is the old number of new face i; the vertex remap below also runs from new to old.
  if (faceRemap) std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
  if (vertexRemap) {
    hr = CreateBufferFrom(oldOf.data(), oldOf.size() * sizeof(DWORD), vertexRemap);
    // The new mesh has not been handed out yet, so it must be released here.
    if (FAILED(hr)) { m->Release(); return hr; }
  }
  // Computed from the finished mesh, so the entries use the new face numbers and the caller's
  // input adjacency is not needed.
  if (adjOut) o->GenerateAdjacency(0.0f, adjOut);
  *out = m;
  return S_OK;
}

}  // namespace

// Common route to a new mesh. Once the arguments pass the null check, *out is null on any failure.
// On success the caller owns the single reference, and call is only the name used in log messages.
HRESULT CreateMesh(DWORD faces, DWORD verts, DWORD options, DWORD fvf, IDirect3DDevice9* dev,
                   ID3DXMesh** out, const char* call) {
  if (!dev || !out) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  *out = nullptr;
  VertexLayout l = LayoutOf(fvf);
  if (!l.valid) {
    plat::LogFailure(call, "vertex format 0x%X has no usable position", unsigned(fvf));
    return D3DERR_INVALIDCALL;
  }
  if (faces == 0 || verts == 0) {
    plat::LogFailure(call, "a mesh needs faces and vertices (%u, %u)", unsigned(faces), unsigned(verts));
    return D3DERR_INVALIDCALL;
  }
  // 65535 vertices still pass with 16-bit indices; 65536 do not.
  if (!(options & D3DXMESH_32BIT) && verts > 0xFFFF) {
    plat::LogFailure(call, "%u vertices need 32-bit indices (D3DXMESH_32BIT)", unsigned(verts));
    return D3DXERR_INVALIDMESH;
  }
  // The limits keep later 32-bit size sums from wrapping: 2^26 faces with three 4-byte indices
  // make 805306368 bytes. The vertex product is tested in 64 bits for the same reason.
  if (faces > (1u << 26) || verts > (1u << 26) || uint64_t(verts) * l.stride > 0x7FFFFFFF) {
    plat::LogFailure(call, "mesh too large (%u faces, %u vertices)", unsigned(faces), unsigned(verts));
    return E_OUTOFMEMORY;
  }
  Mesh* m = new (std::nothrow) Mesh(dev, faces, verts, options, fvf, l);
  if (!m) return E_OUTOFMEMORY;
  HRESULT hr = m->Init(call);
  if (FAILED(hr)) {
    // Drops the only reference, which also frees a vertex buffer made before the index buffer
    // failed.
    m->Release();
    return hr;
  }
  *out = m;
  return S_OK;
}

}  // namespace d3dx

WIN_EXTERN_C HRESULT WINAPI D3DXCreateMeshFVF(DWORD faces, DWORD verts, DWORD options, DWORD fvf,
                                             LPDIRECT3DDEVICE9 dev, LPD3DXMESH* out) {
  return d3dx::CreateMesh(faces, verts, options, fvf, dev, out, "D3DXCreateMeshFVF");
}
