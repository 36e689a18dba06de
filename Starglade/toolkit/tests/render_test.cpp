// Meshes, model trees, the render target and the silhouette outline drawn for real on the
// offscreen device and read back.
#include <algorithm>
#include <cmath>

#include "fixtures.h"
#include "toolkit/toolkit.h"

using namespace tktest;

namespace {

// Three unit squares side by side facing -Z (x from -3 to 3), one material each.
std::string ThreeSquares(const std::vector<XMaterial>& mats) {
  std::vector<D3DXVECTOR3> p;
  std::vector<int> t, fm;
  for (int i = 0; i < 3; ++i) {
    float x0 = -3 + 2 * i, x1 = x0 + 2;
    int b = int(p.size());
    p.insert(p.end(), {{x0, -1, 0}, {x0, 1, 0}, {x1, 1, 0}, {x1, -1, 0}});
    t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    fm.insert(fm.end(), {i, i});
  }
  const D3DXVECTOR3 towardCamera(0, 0, -1);
  return XMesh(p, t, fm, mats, true, &towardCamera);
}

uint32_t Rgb(uint32_t c) { return c & 0xFFFFFF; }

class RenderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
    SetCurrentDirectoryA(dir_.path().c_str());
    PlainState();
    LookFromFront(10);
  }
  void TearDown() override {
    SetCurrentDirectoryA(cwd_);
    DeviceTest::TearDown();
  }
  void Begin(D3DCOLOR background) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    dev_->BeginScene();
  }
  void End() { dev_->EndScene(); }
  // The screen x of a point at x on the plane z = 0 seen from 10 units.
  int ScreenX(float x) { return int(80 + x / (10 * tanf(0.5235988f) * 4 / 3) * 80); }

  char cwd_[4096] = {};
};

}  // namespace

TEST_F(RenderTest, MeshSubsetsTakeTheirMaterialsAndTextures) {
  dir_.Write("green.bmp", Bmp(4, 4, std::vector<uint32_t>(16, 0x00FF00)));
  dir_.Write("m.x", ThreeSquares({{1, 1, 1, 1, "green.bmp"}, {0, 0, 1, 1, ""}, {1, 0, 0, 1, "gone.bmp"}}));
  CXMesh mesh;
  ASSERT_EQ(mesh.Load(dev_, "m.x"), 1);
  ASSERT_EQ(mesh.materialCount, 3u);
  EXPECT_NE(mesh.textures[0], nullptr);
  EXPECT_EQ(mesh.textures[1], nullptr);
  EXPECT_EQ(mesh.textures[2], nullptr);  // a texture that does not load: untextured, no message
  EXPECT_TRUE(Boxes().empty());
  // Lit only by the ambient level: what shows is each material's Ambient, which the load made
  // equal to its Diffuse (the file gives none).
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  dev_->LightEnable(0, FALSE);
  IDirect3DTexture9* magenta = MakeTexture(dev_, 4, 4, [](UINT, UINT) -> uint32_t { return 0xFFFF00FF; });
  D3DXMATRIX id = Identity();
  dev_->SetTransform(D3DTS_WORLD, &id);

  Begin(0xFF000000);
  dev_->SetTexture(0, magenta);  // Draw replaces it subset by subset
  mesh.Draw(dev_);
  End();
  EXPECT_EQ(Rgb(Pixel(ScreenX(-2), 60)), 0x00FF00u);
  EXPECT_EQ(Rgb(Pixel(ScreenX(0), 60)), 0x0000FFu);
  EXPECT_EQ(Rgb(Pixel(ScreenX(2), 60)), 0xFF0000u);

  Begin(0xFF000000);
  dev_->SetTexture(0, magenta);  // DrawUntextured keeps what stage 0 holds
  mesh.DrawUntextured(dev_);
  End();
  EXPECT_EQ(Rgb(Pixel(ScreenX(-2), 60)), 0xFF00FFu);
  EXPECT_EQ(Rgb(Pixel(ScreenX(0), 60)), 0x0000FFu);
  EXPECT_EQ(Rgb(Pixel(ScreenX(2), 60)), 0xFF0000u);

  D3DMATERIAL9 flat{};
  flat.Ambient.g = flat.Diffuse.g = 1;
  flat.Diffuse.a = 1;
  Begin(0xFF000000);
  dev_->SetTexture(0, nullptr);
  mesh.DrawWithMaterial(dev_, flat);
  End();
  for (float x : {-2.0f, 0.0f, 2.0f}) EXPECT_EQ(Rgb(Pixel(ScreenX(x), 60)), 0x00FF00u) << x;

  // The default light: a face turned to the camera gets N.L = 0.14 of its diffuse.
  dev_->SetRenderState(D3DRS_AMBIENT, 0);
  dev_->LightEnable(0, TRUE);
  Begin(0xFF000000);
  mesh.Draw(dev_);
  End();
  EXPECT_NEAR(Channel(Pixel(ScreenX(0), 60), 0), 0.140028 * 255, 3);
  EXPECT_NEAR(Channel(Pixel(ScreenX(2), 60), 16), 0.140028 * 255, 3);

  mesh.Free();
  EXPECT_EQ(mesh.materialCount, 0u);
  EXPECT_EQ(mesh.mesh, nullptr);
  Begin(0xFF000000);
  mesh.Draw(dev_);  // nothing
  End();
  EXPECT_EQ(Rgb(Pixel(ScreenX(0), 60)), 0u);
  mesh.Free();
  magenta->Release();
}

TEST_F(RenderTest, MeshFilesThatDoNotLoadLeaveAnEmptyRecord) {
  dir_.Write("corrupt.x", std::string("xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;"));
  dir_.Write("ok.x", XCube({1, 1, 1, 1, ""}));
  CXMesh mesh;
  for (const char* f : {"missing.x", "corrupt.x"}) {
    EXPECT_EQ(mesh.Load(dev_, f), 0) << f;
    EXPECT_EQ(mesh.mesh, nullptr);
    EXPECT_EQ(mesh.materialCount, 0u);
  }
  EXPECT_TRUE(Boxes().empty());
  // Loading into a loaded record frees the old mesh first.
  ASSERT_EQ(mesh.Load(dev_, "ok.x"), 1);
  ASSERT_EQ(mesh.Load(dev_, "ok.x"), 1);
  EXPECT_EQ(mesh.materialCount, 1u);
}

namespace {

class TreeRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    dir_.Write("MDF/root.x", XCube({1, 0, 0, 1, ""}, 0.5f));
    dir_.Write("part.x", XCube({1, 1, 1, 1, ""}, 1.0f));
    dir_.Write("t.mdf", Mdf({{0, 1, "part.x", Translation(-1.5f, 0, 0)},
                             {0, 2, "part.x", Translation(1.5f, 0, 0)}}));
    tree_ = NewTreeData(dev_);
    tree_->Load(tree_, "t.mdf", dev_, 1);
  }
  void TearDown() override {
    if (tree_) tree_->Release(tree_);
    RenderTest::TearDown();
  }
  DWORD State(D3DRENDERSTATETYPE s) {
    DWORD v = 0xDEAD;
    dev_->GetRenderState(s, &v);
    return v;
  }
  TreeData* tree_ = nullptr;
};

}  // namespace

TEST_F(TreeRenderTest, OutlinedTreeHasABlackHullAndLeavesCullAndLightingSet) {
  ASSERT_EQ(tree_->root->meshLoaded, 1);  // MDF/root.x, read from the subfolder
  ASSERT_EQ(tree_->root->firstChild->meshLoaded, 1);
  tree_->root->meshLoaded = 0;  // the bosses hide their root
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  Begin(0xFF4080C0);
  tree_->DrawOutlined(&tree_->root, dev_, 1.25f, FALSE);
  End();
  // Part 1 spans x -2.5..-0.5 with its front at z = -1; its hull reaches 1.25 times as far
  // from the part's origin. Seen from the eye, the front edges lie at -2.78 (part) and -3.14
  // (hull) on the plane z = 0, the top edges at 1.11 and 1.43.
  EXPECT_EQ(Rgb(Pixel(ScreenX(-1.5f), 60)), 0xFFFFFFu);  // unlit part: white
  EXPECT_EQ(Rgb(Pixel(ScreenX(-2.95f), 60)), 0u);        // left of it, in the hull: black
  EXPECT_EQ(Rgb(Pixel(ScreenX(-1.5f), 47)), 0u);         // above it, in the hull
  EXPECT_EQ(Rgb(Pixel(ScreenX(0), 60)), 0x4080C0u);           // between the hulls: background
  EXPECT_EQ(Rgb(Pixel(5, 5)), 0x4080C0u);
  EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(TRUE));  // the opposite of the argument

  // Lit: the parts show their material lit by the default light; lighting is left off.
  Begin(0xFF4080C0);
  tree_->DrawOutlined(&tree_->root, dev_, 1.25f, TRUE);
  End();
  int lit = Channel(Pixel(ScreenX(-1.5f), 60), 8);
  EXPECT_GT(lit, 10);  // lit by the default light: neither white nor black
  EXPECT_LT(lit, 240);
  EXPECT_EQ(Rgb(Pixel(ScreenX(-2.95f), 60)), 0u);
  EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(TreeRenderTest, HiddenNodesStillSetTheirWorldInDraw) {
  tree_->root->local = Translation(0, 0.25f, 0);
  tree_->UpdateMatrices(&tree_->root);
  tree_->root->meshLoaded = 0;
  Begin(0xFF000000);
  tree_->Draw(&tree_->root, dev_);
  End();
  // The root comes last (children first) and sets its world although it is hidden.
  D3DXMATRIX w;
  dev_->GetTransform(D3DTS_WORLD, &w);
  EXPECT_EQ(w._42, 0.25f);
  EXPECT_EQ(Rgb(Pixel(ScreenX(-1.5f), 60)), 0xFFFFFFu);  // the children are drawn
  EXPECT_EQ(Rgb(Pixel(ScreenX(0), 60)), 0u);             // the root is not
}

TEST_F(RenderTest, RenderTargetCapturesAFrameAndRestoresTheBackBuffer) {
  CRenderTarget rt;
  ASSERT_EQ(rt.Create(dev_), 1);
  ASSERT_NE(rt.GetTexture(), nullptr);
  D3DSURFACE_DESC d{};
  rt.GetTexture()->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 640u);
  EXPECT_EQ(d.Height, 480u);

  struct Pre {
    float x, y, z, rhw;
    float u, v;
  };
  auto Show = [&](IDirect3DTexture9* t) {
    Pre q[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                {width_ - 0.5f, -0.5f, 0, 1, 1, 0},
                {width_ - 0.5f, height_ - 0.5f, 0, 1, 1, 1},
                {-0.5f, height_ - 0.5f, 0, 1, 0, 1}};
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(Pre));
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTexture(0, nullptr);
  };

  // Straight after Create the texture is white.
  Begin(0xFF000000);
  Show(rt.GetTexture());
  End();
  EXPECT_EQ(Rgb(Pixel(80, 60)), 0xFFFFFFu);

  // A frame captured: the scene on black, in a 640 x 480 viewport during the capture.
  dir_.Write("cube.x", XCube({1, 0, 0, 1, ""}));
  CXMesh cube;
  ASSERT_EQ(cube.Load(dev_, "cube.x"), 1);
  Begin(0xFF00FF00);
  rt.Begin(dev_);
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 640u);
  EXPECT_EQ(vp.Height, 480u);
  CCamera cam;
  cam.Translate(0, 0, -10);
  cam.ApplyView(dev_);
  cam.ApplyProjection(dev_);
  EXPECT_FLOAT_EQ(cam.aspect, 640.0f / 480.0f);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  D3DXMATRIX id = Identity();
  dev_->SetTransform(D3DTS_WORLD, &id);
  cube.Draw(dev_);
  rt.End(dev_);
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, width_);  // the viewport of Create's moment again
  EXPECT_EQ(Rgb(Pixel(5, 5)), 0u);  // End cleared the back buffer
  Show(rt.GetTexture());
  End();
  EXPECT_EQ(Rgb(Pixel(80, 60)), 0xFF0000u);  // the cube in the middle of the captured frame
  EXPECT_EQ(Rgb(Pixel(5, 5)), 0u);           // on black

  rt.Release();
  EXPECT_EQ(rt.GetTexture(), nullptr);
  rt.Release();  // nothing the second time
}

namespace {

class OutlineTest : public RenderTest {
 protected:
  // Lines drawn for a mesh seen through world, counted from what Draw put on screen and from
  // its own count.
  DWORD Lines(const std::string& file, const D3DXMATRIX& world) {
    CXMesh mesh;
    if (!mesh.Load(dev_, file.c_str())) return 9999;
    CEdgeOutline outline;
    if (!outline.Create(dev_, mesh.mesh)) return 8888;
    dev_->SetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX before;
    dev_->GetTransform(D3DTS_PROJECTION, &before);
    Begin(0xFFFFFFFF);
    outline.Draw(dev_, world);
    End();
    D3DXMATRIX after;
    dev_->GetTransform(D3DTS_PROJECTION, &after);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << "the projection is put back";
    return outline.lineCount;
  }
};

D3DXMATRIX CornerView() {
  D3DXMATRIX y, x, m;
  D3DXMatrixRotationY(&y, 45 * kDegToRad);
  D3DXMatrixRotationX(&x, 35.264f * kDegToRad);
  D3DXMatrixMultiply(&m, &y, &x);
  return m;
}

}  // namespace

TEST_F(OutlineTest, SilhouetteEdgesOfClosedOpenAndSplitMeshes) {
  dir_.Write("cube.x", XCube({1, 1, 1, 1, ""}));
  dir_.Write("quad.x", XMesh({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3}, {},
                             {{1, 1, 1, 1, ""}}));
  // A cube whose faces share no vertex indices: 24 vertices, two triangles a face.
  std::vector<D3DXVECTOR3> p;
  std::vector<int> t;
  const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
  const D3DXVECTOR3 c[8] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                            {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
  for (const auto& f : faces) {
    int b = int(p.size());
    for (int k : f) p.push_back(c[k]);
    t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  dir_.Write("split.x", XMesh(p, t, {}, {{1, 1, 1, 1, ""}}, false));

  D3DXMATRIX behind;
  D3DXMatrixRotationY(&behind, D3DX_PI);
  struct Case {
    const char* file;
    D3DXMATRIX world;
    DWORD lines;
  } const cases[] = {
      {"cube.x", Identity(), 4},     {"cube.x", CornerView(), 6}, {"quad.x", Identity(), 4},
      {"quad.x", behind, 0},         {"split.x", Identity(), 4},  {"split.x", CornerView(), 12},
  };
  for (const Case& k : cases) EXPECT_EQ(Lines(k.file, k.world), k.lines) << k.file;
}

TEST_F(OutlineTest, LinesAreDrawnDarkAtTheBorderAndAFailedCreateDrawsNothing) {
  EXPECT_EQ(Lines("cube.x", Identity()), 9999u);  // no file: nothing to outline
  dir_.Write("cube.x", XCube({1, 1, 1, 1, ""}));
  ASSERT_EQ(Lines("cube.x", Identity()), 4u);
  // The front face's left edge at x = -1 on z = -1 (9 units from the eye): a line of black at
  // alpha 100 over white.
  int x = int(80 - 1 / (9 * tanf(0.5235988f) * 4 / 3) * 80);
  int darkest = 255;
  for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, Channel(Pixel(x + dx, 60), 8));
  EXPECT_NEAR(darkest, 255 - 100, 6);
  EXPECT_EQ(Channel(Pixel(80, 60), 8), 255);  // inside: nothing drawn

  CEdgeOutline empty;
  EXPECT_EQ(empty.Create(dev_, nullptr), 0);
  Begin(0xFFFFFFFF);
  empty.Draw(dev_, Identity());
  End();
  EXPECT_EQ(empty.lineCount, 0u);
  empty.Release();
}

// Both holders of default-pool resources across a real Reset: while they hold them the
// device refuses; once they let go it resets, and after their reset notification the target
// captures again with the viewport of its first Create and the outline draws the same lines.
TEST_F(OutlineTest, TheRenderTargetAndTheOutlineLetGoForAResetAndComeBack) {
  dir_.Write("cube.x", XCube({1, 1, 1, 1, ""}));
  CXMesh mesh;
  ASSERT_EQ(mesh.Load(dev_, "cube.x"), 1);
  CEdgeOutline outline;
  ASSERT_EQ(outline.Create(dev_, mesh.mesh), 1);
  D3DVIEWPORT9 made = {0, 10, width_, height_ - 20, 0.0f, 1.0f};
  dev_->SetViewport(&made);
  CRenderTarget rt;
  ASSERT_EQ(rt.Create(dev_), 1);
  auto Draw = [&] {
    D3DXMATRIX id = Identity();
    dev_->SetTransform(D3DTS_WORLD, &id);
    Begin(0xFFFFFFFF);
    outline.Draw(dev_, id);
    End();
    return outline.lineCount;
  };
  ASSERT_EQ(Draw(), 4u);

  D3DPRESENT_PARAMETERS pp = PresentParameters();
  EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);  // the buffers and the target still live

  dev_->SetStreamSource(0, nullptr, 0, 0);  // what Draw left bound
  outline.OnLostDevice();
  outline.OnLostDevice();  // twice: nothing more
  rt.OnLostDevice();
  EXPECT_EQ(rt.GetTexture(), nullptr);
  EXPECT_EQ(Draw(), 0u);  // nothing to draw with while the device is lost
  dev_->SetStreamSource(0, nullptr, 0, 0);
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  PlainState();
  LookFromFront(10);

  rt.OnResetDevice(dev_);
  outline.OnResetDevice(dev_);
  outline.OnResetDevice(dev_);  // twice: nothing more
  ASSERT_NE(rt.GetTexture(), nullptr);
  EXPECT_EQ(rt.savedViewport.Y, 10u);
  EXPECT_EQ(rt.savedViewport.Height, height_ - 20);
  EXPECT_EQ(Draw(), 4u);
  // The target captures again: the frame on black, back to the viewport of the first Create.
  Begin(0xFF00FF00);
  rt.Begin(dev_);
  rt.End(dev_);
  End();
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Y, 10u);

  rt.Release();
  outline.Release();
}

TEST_F(RenderTest, RayHitsMeshLooksAheadOfTheShooterOnly) {
  dir_.Write("cube.x", XCube({1, 1, 1, 1, ""}));
  CXMesh cube;
  ASSERT_EQ(cube.Load(dev_, "cube.x"), 1);
  auto Shooter = [](float x, float y, float z, float yawDegrees) {
    D3DXMATRIX r, t;
    D3DXMatrixRotationY(&r, yawDegrees * kDegToRad);
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMatrixMultiply(&r, &r, &t);
    return r;
  };
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  D3DXMATRIX twice;
  D3DXMatrixScaling(&twice, 2, 2, 2);
  struct Case {
    const char* what;
    D3DXMATRIX shooter, meshWorld;
    BOOL hit;
  } const cases[] = {
      {"just outside, flying toward it", Shooter(0, 0, -1.01f, 0), Identity(), 1},
      {"just outside, flying away", Shooter(0, 0, -1.01f, 180), Identity(), 0},
      {"far off, toward it", Shooter(0, 0, -500, 0), Identity(), 1},
      {"beside it, parallel", Shooter(3, 0, -5, 0), Identity(), 0},
      {"from the side, turned to it", Shooter(-5, 0.5f, 0, 90), Identity(), 1},
      {"mesh placed elsewhere", Shooter(0, 0, -5, 0), Translation(10, 0, 0), 0},
      {"mesh placed in the line", Shooter(10, 0, -5, 0), Translation(10, 0, 0), 1},
      {"mesh scaled up to the line", Shooter(0, 1.5f, -5, 0), twice, 1},
      {"mesh world that cannot be inverted", Shooter(0, 0, -5, 0), flat, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RayHitsMesh(&c.shooter, &c.meshWorld, cube.mesh), c.hit) << c.what;
  D3DXMATRIX id = Identity();
  EXPECT_EQ(RayHitsMesh(&id, &id, nullptr), 0);
}
