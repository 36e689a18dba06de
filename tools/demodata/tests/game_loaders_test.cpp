// Every kind of generated file through the game's own loaders, on the offscreen device: the
// boss model trees (each node a boss looks up is there and has its mesh), the stage files
// (every entry spawned, no line skipped), the stage's field and every catalogued mesh with its
// textures, every catalogued image through the texture store and the layer libraries' loader,
// and every script of the script list run to its end through the real interpreter, layers,
// messages and selections. Any message box or stderr line from a loader fails the file named.
// DEMODATA_SHOTS=folder keeps pictures to look at: each boss from the front and from three
// quarters, and every wait of every script.
#include <fcntl.h>
#include <unistd.h>

#include <Scripter.h>
#include <Tonewell.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Lamintra.h"
#include "Pickwen.h"
#include "Quillet.h"
#include "catalog.hpp"
#include "layer_fixture.h"
#include "shell/managers.h"
#include "shell/scene_flow.h"
#include "stage/stage_file.h"
#include "toolkit/texture_manager.h"
#include "toolkit/tree_data.h"

// The program's globals that the shell's and stage's code reads (the game's main file
// defines them).
InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

namespace {

// Collects what is written to stderr between construction and Take.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    char name[] = "/tmp/demodata-stderr-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ >= 0) {
      unlink(name);
      saved_ = dup(2);
      dup2(fd_, 2);
    }
  }
  ~StderrCapture() { Take(); }
  std::string Take() {
    if (fd_ < 0) return {};
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    lseek(fd_, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fd_);
    fd_ = -1;
    if (!text.empty()) fputs(text.c_str(), stderr);  // still shown in the test's log
    return text;
  }

 private:
  int fd_ = -1;
  int saved_ = -1;
};

// The catalog's paths are UTF-8; the game names the airship's folder in code page 932, which
// this file's literals are compiled to.
std::string GamePath(const std::string& utf8) {
  const std::string airship = "\xE9\xA3\x9B\xE7\xA9\xBA\xE6\x8C\xBA";
  std::string p = utf8;
  size_t at = p.find(airship);
  if (at != std::string::npos) p.replace(at, airship.size(), "飛空挺");
  return p;
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}
std::string Base(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class GameLoaders : public layertest::LayerDeviceTest {
 protected:
  GameLoaders() {
    width_ = 640;
    height_ = 480;
  }
  void SetUp() override {
    LayerDeviceTest::SetUp();
    ASSERT_NE(dev_, nullptr);
    g_RenderDevice = dev_;
    ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
    boxesBefore_ = Boxes().size();
  }
  void TearDown() override {
    g_TextureManager.ReleaseAllTextures();
    g_RenderDevice = nullptr;
    LayerDeviceTest::TearDown();
  }
  // Boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> all = Boxes();
    std::vector<std::string> fresh(all.begin() + long(boxesBefore_), all.end());
    boxesBefore_ = all.size();
    return fresh;
  }
  // Fails with the file named for every box or stderr line since the last call.
  void ExpectQuiet(const std::string& file, const std::string& err) {
    EXPECT_EQ(err, "") << file;
    for (const std::string& b : NewBoxes()) ADD_FAILURE() << file << ": box " << b;
  }

  // Draws the tree as the stage lights it (the scrap machine unlit), from the front (the boss faces +z) and from
  // three quarters, framed on its parts' origins.
  void Picture(TreeData* tree, const std::string& folder, const std::string& name) {
    for (int pass = 0; pass < 8; ++pass) tree->UpdateMatrices(&tree->root);  // a level a pass
    std::vector<D3DXVECTOR3> at;
    std::vector<TreeNode*> stack{tree->root};
    while (!stack.empty()) {
      TreeNode* n = stack.back();
      stack.pop_back();
      if (!n) continue;
      at.push_back({n->world._41, n->world._42, n->world._43});
      stack.push_back(n->firstChild);
      stack.push_back(n->nextSibling);
    }
    D3DXVECTOR3 c(0, 0, 0);
    for (const auto& p : at) c += p;
    c /= float(at.size());
    float r = 0;
    for (const auto& p : at) {
      D3DXVECTOR3 d = p - c;
      r = std::max(r, D3DXVec3Length(&d));
    }
    r = r * 1.4f + 1.0f;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {-0.70f, -0.70f, 0.14f};
    dev_->SetLight(0, &light);
    dev_->LightEnable(0, TRUE);
    dev_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, r * 0.05f, r * 10.0f);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
    IDirect3DSurface9* depth = nullptr;  // the fixture's device has none of its own
    ASSERT_EQ(D3D_OK, dev_->CreateDepthStencilSurface(UINT(width_), UINT(height_), D3DFMT_D16,
                                                      D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr));
    dev_->SetDepthStencilSurface(depth);
    const D3DXVECTOR3 eyes[2] = {{0, 0.3f, 2.6f}, {-1.8f, 0.9f, 1.8f}};
    for (int v = 0; v < 2; ++v) {
      D3DXVECTOR3 eye = c + eyes[v] * r, up(0, 1, 0);
      D3DXMATRIX view;
      D3DXMatrixLookAtLH(&view, &eye, &c, &up);
      dev_->SetTransform(D3DTS_VIEW, &view);
      dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8FB4D8, 1.0f, 0);
      dev_->BeginScene();
      dev_->SetRenderState(D3DRS_LIGHTING, name == "scrap.mdf" ? FALSE : TRUE);  // as drawn
      tree->Draw(&tree->root, dev_);
      dev_->EndScene();
      testsupport::WriteArgbPng(folder + "/" + name + "-" + std::to_string(v + 1) + ".png", width_, height_,
                          ReadBack());
    }
    dev_->SetDepthStencilSurface(nullptr);
    depth->Release();
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  }

  size_t boxesBefore_ = 0;
};

TEST_F(GameLoaders, BossTreesHaveEveryNodeTheBossesLookUp) {
  for (const dd::BossFolder& boss : dd::BossFolders()) {
    const std::string folder = GamePath("DATA/MDF/" + boss.folder);
    SCOPED_TRACE(boss.treeFile);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
    StderrCapture err;
    TreeData* tree = NewTreeData(dev_);
    ASSERT_NE(tree, nullptr);
    tree->Load(tree, boss.treeFile.c_str(), dev_, 1);
    ASSERT_NE(tree->root, nullptr) << boss.treeFile << " did not load";
    EXPECT_GE(tree->nodeCount, boss.nodeNames.size());
    for (const std::string& name : boss.nodeNames) {
      tree->current = nullptr;
      tree->SelectNodeByName(tree, &tree->root, name.c_str());
      ASSERT_NE(tree->current, nullptr) << boss.treeFile << ": no node " << name;
      EXPECT_TRUE(tree->current->meshLoaded) << boss.treeFile << ": " << name << " has no mesh";
      EXPECT_NE(tree->current->mesh.mesh, nullptr) << boss.treeFile << ": " << name;
    }
    if (const char* shots = getenv("DEMODATA_SHOTS")) Picture(tree, shots, boss.treeFile);
    tree->Release(tree);
    ExpectQuiet(boss.treeFile, err.Take());
    ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
  }
}

// The entries a stage file lists, counted independently of the reader: lines of five numbers
// inside a "#KIND" block.
int ListedEntries(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.find(';') != std::string::npos) continue;
    if (line.find('#') != std::string::npos) {
      inBlock = !inBlock;
      continue;
    }
    float v[5];
    if (inBlock && sscanf(line.c_str(), "%f, %f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) ++n;
  }
  return n;
}

int g_Spawned[4];
void CountSpawn(BYTE kind, float, float, float, float, float) {
  if (kind < 4) ++g_Spawned[kind];
}

TEST_F(GameLoaders, StageFilesSpawnEveryEntryAndTheFieldLoads) {
  for (int stage = 0; stage < 3; ++stage) {
    const std::string path = "DATA/stage" + std::to_string(stage + 1) + ".txt";
    SCOPED_TRACE(path);
    const int listed = ListedEntries(path);
    EXPECT_GT(listed, 30) << path;
    memset(g_Spawned, 0, sizeof g_Spawned);
    StderrCapture err;
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(ReadStageEntries(f, path.c_str(), CountSpawn), listed) << path;
    fclose(f);
    EXPECT_GT(g_Spawned[0], 0) << path << ": no ZAKO1 formation";
    EXPECT_GT(g_Spawned[1] + g_Spawned[3], 0) << path << ": no ZAKO2 fighters or carriers";
    // The whole load as the stage does it (no enemy list: nothing is created), then the field.
    StageData data{};
    EXPECT_EQ(data.Load_Stage(dev_, path.c_str(), stage), 1);
    data.BuildField(dev_);
    ASSERT_NE(data.meshes, nullptr);
    for (int i = 0; i < data.meshCount; ++i)
      EXPECT_NE(data.meshes[i].mesh, nullptr) << path << ": field mesh " << i;
    data.Release();
    ExpectQuiet(path, err.Take());
  }
}

TEST_F(GameLoaders, EveryMeshLoadsWithItsTextures) {
  for (const dd::CatalogEntry& e : dd::GameFiles()) {
    if (e.kind != dd::FileKind::kMesh) continue;
    const std::string path = GamePath(e.path);
    ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
    ASSERT_TRUE(SetCurrentDirectoryA(Folder(path).c_str())) << path;  // as the loaders do
    StderrCapture err;
    CXMesh mesh;
    EXPECT_TRUE(mesh.Load(dev_, Base(path).c_str())) << e.path;
    EXPECT_GT(mesh.materialCount, 0u) << e.path;
    mesh.Free();
    ExpectQuiet(e.path, err.Take());
  }
  ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
}

TEST_F(GameLoaders, EveryImageLoadsThroughTheStoreAndTheLayerLoader) {
  int images = 0;
  for (const dd::CatalogEntry& e : dd::GameFiles()) {
    if (e.kind != dd::FileKind::kPng && e.kind != dd::FileKind::kBmp && e.kind != dd::FileKind::kJpeg)
      continue;
    ++images;
    StderrCapture err;
    g_TextureManager.StoreTexture(dev_, e.path.c_str());
    EXPECT_NE(g_TextureManager.FindTexture(e.path.c_str()), nullptr) << e.path;
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(LoadTextureCallback(&t, e.path.c_str()), 1) << e.path;
    if (t) t->Release();
    ExpectQuiet(e.path, err.Take());
  }
  EXPECT_GT(images, 80);
  g_TextureManager.ReleaseAllTextures();
}

// The script paths of the script list, in order (each line a path, then its follow digits).
std::vector<std::string> ListedScripts() {
  std::ifstream in(std::string(STARGLADE_RUN_DIR) + "/DATA/script.list");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::string name = line.substr(0, line.find_first_of(" ,"));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

TEST_F(GameLoaders, EveryListedScriptRunsToItsEnd) {
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(1, InitDS(&ds, window_, &primary));
  const char* shots = getenv("DEMODATA_SHOTS");
  const std::vector<std::string> scripts = ListedScripts();
  EXPECT_EQ(scripts.size(), 10u);
  for (const std::string& name : scripts) {
    const std::string& path = name;
    SCOPED_TRACE(path);
    StderrCapture err;
    D3DContext context{};
    context.device = dev_;
    context.sprite = sprite_;
    LayerManager* layers = nullptr;
    QLManager* messages = nullptr;
    PWManager* choices = nullptr;
    CreateManagers(&layers, &messages, &choices, context, window_);
    ASSERT_TRUE(layers && messages && choices);
    layers->SetDevice(layers, dev_);
    Scripter* s = CreateScripter(layers, messages, choices, ds);
    ASSERT_NE(s, nullptr);
    s->SetScreenSize(s, width_, height_);
    ASSERT_EQ(1, s->OpenScript(s, path.c_str())) << path;
    // A player who presses Enter a little after each wait begins (and at each stop).
    s->SetScriptState(s, 3);
    int result = -1, frame = 0, waitedFor = 0, waits = 0;
    for (; frame < 30000 && result != 4; ++frame) {
      Frame([&] { result = s->UpdateScript(s); });
      const bool waiting = result == 0 || (result & 0x0F) == 2;
      if (waiting && waitedFor == 0 && shots)  // what the player reads at each wait
        testsupport::WriteArgbPng(std::string(shots) + "/" + Base(path) + "-" + std::to_string(++waits) + ".png",
                            width_, height_, ReadBack());
      waitedFor = waiting ? waitedFor + 1 : 0;
      if (waitedFor == 8) {
        s->SetScriptState(s, 3);
        waitedFor = 0;
      }
      dev_->Present(nullptr, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(result, 4) << path << " not finished after " << frame << " frames";
    DeleteScripter(s);
    messages->DeleteAll(messages);
    layers->DeleteAllGroups(layers);
    DeleteManagers(layers, messages, choices, window_);
    ExpectQuiet(path, err.Take());
  }
  FinDS(ds, primary);
}

}  // namespace
