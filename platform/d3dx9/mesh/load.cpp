// D3DXLoadMeshFromX: the parsed .x mesh written into a new mesh, the materials into a
// buffer of D3DXMATERIAL records followed by their texture file names.
#include <cstring>
#include <string>

#include "d3dx9/image/decode.h"
#include "d3dx9/mesh/mesh.h"
#include "d3dx9/mesh/xfile.h"
#include "plat.h"

namespace {

// Loads a .x mesh from a file or from memory and hands back a mesh with optional adjacency and
// material buffers. Both entry points check their arguments and pass the bytes to Load, which
// parses them into an XMesh; Build then creates the mesh and copies vertices, indices and
// attributes into it. Materials and adjacency are made last, because adjacency is computed from
// the filled mesh. The caller's outputs are written only once all of that has succeeded.
HRESULT MaterialBuffer(const std::vector<d3dx::XMaterial>& mats, ID3DXBuffer** out) {
  size_t size = mats.size() * sizeof(D3DXMATERIAL);
  // One extra byte per name holds its terminator. Two materials of which one names "a.bmp" need
  // two records plus 6 bytes.
  for (const auto& m : mats) if (!m.texture.empty()) size += m.texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(DWORD(size), out);
  if (FAILED(hr)) return hr;
  uint8_t* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  auto* rec = reinterpret_cast<D3DXMATERIAL*>(base);
  // The names start straight after the last record in the same block. The pointers stored in the
  // records therefore stay valid only as long as the buffer lives.
  char* names = reinterpret_cast<char*>(base + mats.size() * sizeof(D3DXMATERIAL));
  for (size_t i = 0; i < mats.size(); ++i) {
    const auto& m = mats[i];
    D3DMATERIAL9& d = rec[i].MatD3D;
    memset(&d, 0, sizeof d);
    d.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    // Specular and emissive are read as three components, so their alpha is fixed at 1.
    d.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
    d.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
    d.Power = m.power;  // the format has no ambient colour: it stays 0
    if (m.texture.empty()) {
      rec[i].pTextureFilename = nullptr;
    } else {
      memcpy(names, m.texture.c_str(), m.texture.size() + 1);
      rec[i].pTextureFilename = names;
      names += m.texture.size() + 1;
    }
  }
  return S_OK;
}

HRESULT Build(const d3dx::XMesh& x, DWORD options, IDirect3DDevice9* dev, const char* what,
              ID3DXBuffer** adjOut, ID3DXBuffer** matOut, DWORD* numMats, ID3DXMesh** out) {
  const char* call = "D3DXLoadMeshFromXA";
  // Only the components the file supplies enter the format, so the vertices carry no unused
  // fields.
  DWORD fvf = D3DFVF_XYZ | (x.hasNormals ? D3DFVF_NORMAL : 0) | (x.hasColours ? D3DFVF_DIFFUSE : 0) |
              (x.hasUV ? D3DFVF_TEX1 : 0);
  // The face count comes from the attributes, one per face. The index copy below relies on
  // x.indices holding three entries for each of these faces.
  DWORD nv = DWORD(x.vertices.size()), nf = DWORD(x.attributes.size());
  // More vertices than 16-bit indices reach: use 32-bit ones rather than fail.
  if (nv > 0xFFFF) options |= D3DXMESH_32BIT;
  ID3DXMesh* mesh = nullptr;
  HRESULT hr = d3dx::CreateMesh(nf, nv, options, fvf, dev, &mesh, call);
  if (FAILED(hr)) return hr;
  // Derived from the same fvf that CreateMesh receives, so these offsets and the stride match the
  // buffer being filled. A negative offset means the component is absent.
  d3dx::VertexLayout l = d3dx::LayoutOf(fvf);
  void* vp = nullptr;
  void* ip = nullptr;
  DWORD* ap = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, &vp)) || !vp) {
    plat::LogFailure(call, "%s: cannot lock the vertex buffer", what);
    mesh->Release();
    return D3DERR_INVALIDCALL;
  }
  for (DWORD v = 0; v < nv; ++v) {
    uint8_t* p = static_cast<uint8_t*>(vp) + size_t(v) * l.stride;
    const d3dx::XVertex& s = x.vertices[v];
    memcpy(p + l.position, s.pos, 12);
    if (l.normal >= 0) memcpy(p + l.normal, s.normal, 12);
    if (l.diffuse >= 0) memcpy(p + l.diffuse, &s.colour, 4);
    if (l.tex[0] >= 0) memcpy(p + l.tex[0], s.uv, 8);
  }
  mesh->UnlockVertexBuffer();
  if (FAILED(mesh->LockIndexBuffer(0, &ip)) || !ip) {
    plat::LogFailure(call, "%s: cannot lock the index buffer", what);
    mesh->Release();
    return D3DERR_INVALIDCALL;
  }
  // Asks the mesh which index width it really has, since options may have gained the 32-bit flag
  // above.
  if (mesh->GetOptions() & D3DXMESH_32BIT) {
    memcpy(ip, x.indices.data(), x.indices.size() * 4);
  } else {
    for (size_t i = 0; i < x.indices.size(); ++i) static_cast<uint16_t*>(ip)[i] = uint16_t(x.indices[i]);
  }
  mesh->UnlockIndexBuffer();
  // The unlock afterwards matters too: it makes the mesh drop its cached draw runs.
  mesh->LockAttributeBuffer(0, &ap);
  memcpy(ap, x.attributes.data(), x.attributes.size() * 4);
  mesh->UnlockAttributeBuffer();

  ID3DXBuffer* mats = nullptr;
  ID3DXBuffer* adj = nullptr;
  // From here on a failure must release whatever exists so far, as the caller has not yet been
  // given any of it.
  if (matOut && FAILED(hr = MaterialBuffer(x.materials, &mats))) {
    mesh->Release();
    return hr;
  }
  if (adjOut) {
    hr = D3DXCreateBuffer(nf * 3 * sizeof(DWORD), &adj);
    // A tolerance of 0 joins faces only where their corner positions are exactly equal. The buffer
    // holds one DWORD for each of a face's three edges.
    if (SUCCEEDED(hr)) hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adj->GetBufferPointer()));
    if (FAILED(hr)) {
      if (adj) adj->Release();
      if (mats) mats->Release();
      mesh->Release();
      return hr;
    }
  }
  if (matOut) *matOut = mats;
  if (adjOut) *adjOut = adj;
  if (numMats) *numMats = DWORD(x.materials.size());
  *out = mesh;
  return S_OK;
}

HRESULT Load(const char* data, size_t size, const char* what, DWORD options, IDirect3DDevice9* dev,
             ID3DXBuffer** adj, ID3DXBuffer** mats, ID3DXBuffer** effects, DWORD* numMats,
             ID3DXMesh** out) {
  const char* call = "D3DXLoadMeshFromXA";
  // Refused before parsing, so a caller that asks for effects gets an error rather than a pointer
  // that was never set.
  if (effects) {
    plat::LogFailure(call, "%s: effect instances are not provided (pass NULL)", what);
    return D3DERR_INVALIDCALL;
  }
  d3dx::XMesh x;
  std::string why;
  if (!d3dx::ParseXFile(data, size, &x, &why)) {
    plat::LogFailure(call, "%s: %s", what, why.c_str());
    return D3DXERR_INVALIDDATA;
  }
  return Build(x, options, dev, what, adj, mats, numMats, out);
}

}  // namespace

WIN_EXTERN_C_BEGIN

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR file, DWORD options, LPDIRECT3DDEVICE9 dev, LPD3DXBUFFER* adj,
                                  LPD3DXBUFFER* mats, LPD3DXBUFFER* effects, DWORD* numMats,
                                  LPD3DXMESH* out) {
  if (!file || !dev || !out) {
    plat::LogFailure("D3DXLoadMeshFromXA", "null argument");
    return D3DERR_INVALIDCALL;
  }
  // The file's bytes live only until Load returns; the mesh keeps its own copies in the device
  // buffers.
  std::vector<uint8_t> bytes;
  std::string why;
  if (!d3dx::ReadGameFile(file, &bytes, &why)) {
    plat::LogFailure("D3DXLoadMeshFromXA", "%s: %s", file, why.c_str());
    return D3DXERR_INVALIDDATA;
  }
  return Load(reinterpret_cast<const char*>(bytes.data()), bytes.size(), file, options, dev, adj, mats,
              effects, numMats, out);
}

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID data, DWORD size, DWORD options, LPDIRECT3DDEVICE9 dev,
                                         LPD3DXBUFFER* adj, LPD3DXBUFFER* mats, LPD3DXBUFFER* effects,
                                         DWORD* numMats, LPD3DXMESH* out) {
  if (!data || !dev || !out) {
    plat::LogFailure("D3DXLoadMeshFromXInMemory", "null argument");
    return D3DERR_INVALIDCALL;
  }
  // The label takes the place of a file name in log messages.
  return Load(static_cast<const char*>(data), size, "(memory)", options, dev, adj, mats, effects,
              numMats, out);
}

WIN_EXTERN_C_END
