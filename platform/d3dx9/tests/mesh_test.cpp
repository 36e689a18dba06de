// Meshes on the offscreen device: a .x cube with three materials, a frame transform and
// quad faces loaded, drawn by subset and intersected; clone and attribute sort; the sphere.
#include "device_fixture.h"

#include <cmath>
#include <string>

using d3dxtest::DeviceTest;

namespace {

// A 2 x 2 x 2 cube around the origin, moved by (0, 0, 1) by its frame, so its front face
// (towards -Z) lies at z = 0. Six quads: front (material 0), back (1), four sides (2).
const char* kCube = R"(xof 0303txt 0032
Header { 1; 0; 1; }
Frame Box {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,1,1;; }
 Mesh Cube {
  8;
  -1;-1;-1;, -1;1;-1;, 1;1;-1;, 1;-1;-1;,
  -1;-1;1;, -1;1;1;, 1;1;1;, 1;-1;1;;
  6;
  4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;
  MeshMaterialList { 3; 6; 0, 1, 2, 2, 2, 2;;
   Material { 1;0;0;1;; 10; 1;1;1;; 0;0;0;; TextureFilename { "front.png"; } }
   Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
   Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "side.bmp"; } }
  }
 }
})";

D3DXVECTOR3 V(float x, float y, float z) { return D3DXVECTOR3(x, y, z); }

}  // namespace

class MeshTest : public DeviceTest {
 protected:
  ID3DXMesh* LoadCube(ID3DXBuffer** mats, DWORD* count) {
    std::string path = WriteFile("cube.x", std::vector<uint8_t>(kCube, kCube + strlen(kCube)));
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, dev_, nullptr, mats, nullptr, count, &mesh),
              D3D_OK);
    return mesh;
  }
};

TEST_F(MeshTest, CubeLoadsWithMaterialsAndFanTriangles) {
  ID3DXBuffer* mats = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = LoadCube(&mats, &count);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNumFaces(), 12u);
  EXPECT_EQ(mesh->GetNumVertices(), 8u);
  EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ));
  ASSERT_EQ(count, 3u);
  auto* m = static_cast<D3DXMATERIAL*>(mats->GetBufferPointer());
  EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.r, 1);
  EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 10);
  EXPECT_STREQ(m[0].pTextureFilename, "front.png");
  EXPECT_EQ(m[1].pTextureFilename, nullptr);
  EXPECT_STREQ(m[2].pTextureFilename, "side.bmp");
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
  EXPECT_EQ(attr[0], 0u);
  EXPECT_EQ(attr[1], 0u);
  EXPECT_EQ(attr[2], 1u);
  EXPECT_EQ(attr[11], 2u);
  mesh->UnlockAttributeBuffer();
  // The frame moved the vertices.
  float* v = nullptr;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
  EXPECT_FLOAT_EQ(v[2], 0);
  EXPECT_FLOAT_EQ(v[4 * 3 + 2], 2);
  mesh->UnlockVertexBuffer();
  mats->Release();
  mesh->Release();
}

TEST_F(MeshTest, DrawSubsetDrawsOnlyThatSubset) {
  DWORD count = 0;
  ID3DXBuffer* mats = nullptr;
  ID3DXMesh* mesh = LoadCube(&mats, &count);
  ASSERT_NE(mesh, nullptr);
  D3DXMATRIX world, view, proj;
  D3DXMatrixIdentity(&world);
  D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, float(M_PI / 3), 1, 0.5f, 100);
  dev_->SetTransform(D3DTS_WORLD, &world);
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (DWORD subset : {2u, 0u}) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    EXPECT_EQ(mesh->DrawSubset(subset), D3D_OK);
    dev_->EndScene();
    uint32_t centre = Pixel(kSize / 2, kSize / 2) & 0xFFFFFF;
    // Seen head-on, the sides cover nothing at the centre; the front face covers it.
    EXPECT_EQ(centre, subset == 0 ? 0xFFFFFFu : 0u) << "subset " << subset;
  }
  EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);  // no face has that id: nothing to draw
  mats->Release();
  mesh->Release();
}

TEST_F(MeshTest, IntersectFindsTheNearestFace) {
  DWORD count = 0;
  ID3DXMesh* mesh = LoadCube(nullptr, &count);
  ASSERT_NE(mesh, nullptr);
  BOOL hit = FALSE;
  DWORD face = 99;
  float u = -1, v = -1, dist = -1;
  DWORD hits = 0;
  ID3DXBuffer* all = nullptr;
  D3DXVECTOR3 from(0.5f, 0.25f, -4), dir(0, 0, 2);  // dir of length 2: distances in its units
  ASSERT_EQ(D3DXIntersect(mesh, &from, &dir, &hit, &face, &u, &v, &dist, &all, &hits), D3D_OK);
  EXPECT_TRUE(hit);
  EXPECT_LT(face, 2u);       // the front quad's two triangles
  EXPECT_NEAR(dist, 2.0f, 1e-5f);  // z = 0 is 4 units ahead, 2 lengths of dir
  EXPECT_GE(u, 0); EXPECT_GE(v, 0); EXPECT_LE(u + v, 1.0f);
  EXPECT_EQ(hits, 2u);       // front and back
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->GetBufferSize(), 2 * sizeof(D3DXINTERSECTINFO));
  all->Release();
  // Pointing away, or passing beside: no hit.
  D3DXVECTOR3 away(0, 0, -1), beside(3, 0, -4), ahead(0, 0, 1);
  EXPECT_EQ(D3DXIntersect(mesh, &from, &away, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(hit);
  EXPECT_EQ(D3DXIntersect(mesh, &beside, &ahead, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(hit);
  // From inside the cube the back face is met (faces count from both sides).
  D3DXVECTOR3 inside(0, 0, 1);
  EXPECT_EQ(D3DXIntersect(mesh, &inside, &ahead, &hit, &face, nullptr, nullptr, &dist, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(hit);
  EXPECT_NEAR(dist, 1.0f, 1e-5f);
  // No mesh: a failure, not a crash.
  hit = TRUE;
  EXPECT_EQ(D3DXIntersect(nullptr, &from, &dir, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_FALSE(hit);
  mesh->Release();
}

TEST_F(MeshTest, CloneToPositionNormalThenAttributeSort) {
  DWORD count = 0;
  ID3DXMesh* mesh = LoadCube(nullptr, &count);
  ASSERT_NE(mesh, nullptr);
  // Interleave the attributes so that the sort has work to do.
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  for (DWORD f = 0; f < 12; ++f) attr[f] = f % 3;
  mesh->UnlockAttributeBuffer();
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL, dev_, &clone), D3D_OK);
  EXPECT_EQ(clone->GetNumBytesPerVertex(), 24u);
  ID3DXMesh* sorted = nullptr;
  DWORD remap[12];
  ASSERT_EQ(clone->Optimize(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, remap, nullptr, &sorted), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(sorted->GetVertexBuffer(&vb), D3D_OK);
  ASSERT_EQ(sorted->GetIndexBuffer(&ib), D3D_OK);
  D3DVERTEXBUFFER_DESC vd{};
  D3DINDEXBUFFER_DESC id{};
  vb->GetDesc(&vd);
  ib->GetDesc(&id);
  EXPECT_EQ(vd.Size, 8u * 24);
  EXPECT_EQ(id.Size, 12u * 3 * 2);  // options 0: 16-bit indices
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  vb->Release();
  ib->Release();
  DWORD n = 0;
  sorted->GetAttributeTable(nullptr, &n);
  ASSERT_EQ(n, 3u);
  D3DXATTRIBUTERANGE table[3];
  sorted->GetAttributeTable(table, &n);
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(table[i].AttribId, i);
    EXPECT_EQ(table[i].FaceStart, i * 4);
    EXPECT_EQ(table[i].FaceCount, 4u);
  }
  EXPECT_EQ(remap[0], 0u);
  EXPECT_EQ(remap[1], 3u);
  EXPECT_EQ(remap[4], 1u);
  // Adjacency of the closed cube: every edge has a neighbour.
  std::vector<DWORD> adj(36);
  ASSERT_EQ(sorted->GenerateAdjacency(0, adj.data()), D3D_OK);
  for (DWORD a : adj) EXPECT_LT(a, 12u);
  sorted->Release();
  clone->Release();
  mesh->Release();
}

TEST_F(MeshTest, SphereHasTheDocumentedShape) {
  ID3DXMesh* sphere = nullptr;
  ASSERT_EQ(D3DXCreateSphere(dev_, 10, 6, 6, &sphere, nullptr), D3D_OK);
  EXPECT_EQ(sphere->GetNumVertices(), 6u * 5 + 2);
  EXPECT_EQ(sphere->GetNumFaces(), 2u * 6 * 5);
  EXPECT_EQ(sphere->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  float* v = nullptr;
  sphere->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
  for (DWORD i = 0; i < sphere->GetNumVertices(); ++i) {
    float* p = v + i * 6;
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 10, 1e-4);
    EXPECT_NEAR(p[3] * 10, p[0], 1e-4);  // normal = position / radius
  }
  EXPECT_FLOAT_EQ(v[2], 10);  // the first pole on +Z
  sphere->UnlockVertexBuffer();
  BOOL hit = FALSE;
  float dist = 0;
  D3DXVECTOR3 from(0, 0, -50), dir(0, 0, 1);
  D3DXIntersect(sphere, &from, &dir, &hit, nullptr, nullptr, nullptr, &dist, nullptr, nullptr);
  EXPECT_TRUE(hit);
  EXPECT_NEAR(dist, 40, 0.01);  // straight at the pole
  EXPECT_EQ(D3DXCreateSphere(dev_, 1, 1, 6, &sphere, nullptr), D3DERR_INVALIDCALL);
  sphere->Release();
}

TEST_F(MeshTest, BrokenFilesFailAndHandOutNothing) {
  struct Case { const char* name; std::string text; } cases[] = {
      {"binary", "xof 0303bin 0032\x01\x02\x03"},
      {"truncated", std::string(kCube).substr(0, 300)},
      {"bad index", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("bad.x", std::vector<uint8_t>(c.text.begin(), c.text.end()));
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* mats = nullptr;
    DWORD n = 77;
    EXPECT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, dev_, nullptr, &mats, nullptr, &n, &mesh),
              D3DXERR_INVALIDDATA) << c.name;
    EXPECT_EQ(mesh, nullptr) << c.name;
    EXPECT_EQ(mats, nullptr) << c.name;
  }
  ID3DXMesh* mesh = nullptr;
  std::string missing = dir_ + "/nope.x";
  EXPECT_EQ(D3DXLoadMeshFromXA(missing.c_str(), D3DXMESH_SYSTEMMEM, dev_, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DXERR_INVALIDDATA);
}
