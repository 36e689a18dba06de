/*
 * Drives a game stage through its boss phase, one frame at a time, on a window and devices that
 * every suite shares. SetUp enters the demo data's folder, puts in a stub script engine and fixes
 * the random seed, and TearDown releases the stage and goes back to the saved folder. Between them
 * a test calls StartBossPhase or LoadBossFrom, then Frame as often as it needs, and checks the
 * enemy list, the stage state or a saved picture. The helpers work on the game's own globals, so
 * just one stage can be live at a time.
 */
#include "boss_fixture.h"
#include "game_devices.h"
#include "testsupport/offscreen_device.h"
#include "testsupport/picture.h"

#include <stdlib.h>

#include <Scripter.h>
#include <Tonewell.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/d3d_context.h"
#include "shell/scene_flow.h"
#include "stage/craft.h"
#include "stage/shots.h"
#include "toolkit/camera.h"
#include "toolkit/toolkit.h"

// The entry's globals (win_main.cpp), which this test stands in for.
InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

namespace {
// The game's allocations reach calloc through this wrapper (the test is linked with
// --wrap=calloc): an armed countdown refuses one enemy node.
std::atomic<int> g_FailEnemyNodeIn{0};
}  // namespace

extern "C" void* __real_calloc(size_t count, size_t size);
// Counts only single-item requests of exactly an EnemyNode's size. Armed with 3, the counter reads
// 3, 2 and 1 on successive matches: the first two reach the real calloc and the third gets null.
// It then rests at 0, so later nodes are allocated normally.
extern "C" void* __wrap_calloc(size_t count, size_t size) {
  if (count == 1 && size == sizeof(EnemyNode) && g_FailEnemyNodeIn.load() > 0 &&
      g_FailEnemyNodeIn.fetch_sub(1) == 1)
    return nullptr;
  return __real_calloc(count, size);
}

namespace bosstest {

namespace {
Scripter g_Script{};

namespace fs = std::filesystem;

// Rebuilds the folder with links, descending only where a dropped path lies below. Dropping
// "DATA/MDF/a" makes DATA and DATA/MDF real folders, leaves out a, and links everything beside
// them whole. create_symlink throws if the name is already there, so the target must be a fresh
// folder.
void Mirror(const fs::path& from, const fs::path& to, const fs::path& rel,
            const std::vector<std::string>& drop) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const fs::path name = e.path().filename();
    const std::string here = (rel / name).generic_string();
    bool dropped = false, onTheWay = false;
    for (const std::string& d : drop) {
      dropped = dropped || d == here;
      // The added slash keeps a name that is only a prefix from matching: "DATA/MD" is not on the
      // way to "DATA/MDF/a".
      onTheWay = onTheWay || d.rfind(here + "/", 0) == 0;
    }
    if (dropped) continue;
    if (onTheWay)
      Mirror(e.path(), to / name, rel / name, drop);
    else
      fs::create_symlink(e.path(), to / name);
  }
}
}  // namespace

GameDevices BossStage::devices_;
HWND BossStage::window_ = nullptr;
IDirect3D9* BossStage::d3d_ = nullptr;
IDirect3DDevice9* BossStage::dev_ = nullptr;

namespace {
// The window and the devices are made once for the whole program and go at its end, so that
// every suite draws on the same device.
class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { BossStage::TearDownTestSuiteForReal(); }
};
// Registered during static initialisation, before the tests run; googletest owns the environment
// and deletes it.
const bool g_EnvironmentAdded =
    (::testing::AddGlobalTestEnvironment(new DeviceEnvironment), true);
}  // namespace

void BossStage::SetUpTestSuite() {
  if (devices_.window) return;
  OpenGameDevices(&devices_);
  window_ = devices_.window;
  d3d_ = devices_.d3d;
  dev_ = devices_.device;
}

// googletest calls this after each suite, so the devices are left open here for the next one.
void BossStage::TearDownTestSuite() {}

void BossStage::TearDownTestSuiteForReal() {
  (void)g_EnvironmentAdded;
  CloseGameDevices(&devices_);
  window_ = nullptr;
  dev_ = nullptr;
  d3d_ = nullptr;
}

void BossStage::SetUp() {
  ASSERT_NE(dev_, nullptr);
  char cwd[4096];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  saved_ = cwd;
  folder_.KeepOnFailure();
  ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
  g_CarriedScore = 0;
  g_Script = Scripter{};
  // The stub opens any script and reports it finished at the first update, so no stage step waits
  // for a script to play.
  g_Script.OpenScript = [](Scripter*, const char*) { return 1; };
  g_Script.SetScriptState = [](Scripter*, BYTE) {};
  g_Script.UpdateScript = [](Scripter*) { return int(kScriptFinished); };
  g_ScripterInstance = &g_Script;
  // The path is relative, so the change to the run folder has to come first.
  g_ScriptListFile = fopen("DATA/script.list", "r");
  ASSERT_NE(g_ScriptListFile, nullptr);
  g_ScriptLineIndex = 1;
  g_ScenePhase = 0;
  g_CurrentScene = nullptr;
  srand(1);
}

void BossStage::TearDown() {
  // A countdown that never ran out would otherwise refuse a node in a later test.
  FailEnemyNodeAllocation(0);
  ReleaseStage();
  g_ScripterInstance = nullptr;
  if (g_ScriptListFile) fclose(g_ScriptListFile);
  g_ScriptListFile = nullptr;
  SetCurrentDirectoryA(saved_.c_str());
}

void BossStage::StartBossPhase(int index) {
  g_StageIndex = index;
  ASSERT_EQ(InitStage(dev_), 1);
  g_StageState.updateHook = nullptr;  // past the stage intro
  g_StageState.phase = kPhaseBoss;
}

void BossStage::LoadBossFrom(const std::string& root, const std::string& bossFolder) {
  const std::string made = bossFolder.empty() ? root : root + "/" + bossFolder;
  ASSERT_EQ(system(("mkdir -p '" + made + "'").c_str()), 0);
  ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
  LoadStageBoss(dev_);
  ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
}

void BossStage::ExpectClearedWithoutBoss() {
  // The boss pointer is set even though no boss was built, so it can't be used alone to tell
  // whether there is one.
  EXPECT_NE(g_StageState.currentBoss, nullptr);
  EXPECT_EQ(g_StageState.state, kStageCleared);
  EXPECT_EQ(g_StageState.updateHook, nullptr);
  EXPECT_EQ(g_StageState.drawHook, nullptr);
  EXPECT_TRUE(Parts().empty());
}

std::string BossStage::RunFolderWithout(const std::string& name,
                                        const std::vector<std::string>& drop) {
  const fs::path root = fs::path(temp_) / name;
  Mirror(STARGLADE_RUN_DIR, root, "", drop);
  for (const std::string& d : drop) EXPECT_FALSE(fs::exists(root / d)) << d;
  return root.string();
}

void BossStage::CopyModelWithoutNode(const std::string& from, const std::string& to,
                                     const std::string& node) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty()) << from;
  // A node's name follows its length byte; the first letter becomes one no name starts with.
  const std::string record = std::string(1, char(node.size())) + node;
  // The match starts at the length byte, so for "body" the search is for a 4 and then the letters,
  // and at + 1 is the b. Changing one letter in place keeps the file's size and every later
  // offset.
  const size_t at = bytes.find(record);
  ASSERT_NE(at, std::string::npos) << node;
  // A second match would leave it unclear which record is the node.
  ASSERT_EQ(bytes.find(record, at + 1), std::string::npos) << node;
  bytes[at + 1] = '#';
  // The target may be a link into the demo data, as RunFolderWithout makes them. Opening it for
  // writing would follow the link and change the original, so the link goes first.
  fs::remove(to);
  std::ofstream out(to, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << to;
}

int BossStage::OpenFilesNamed(const std::string& name) {
  int count = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    // A descriptor whose link can't be read is skipped. The match is on the end of the path, so
    // "a.mdf" also counts "extra.mdf"; pass a leading slash to match a whole file name.
    if (!ec && target.size() >= name.size() &&
        target.compare(target.size() - name.size(), name.size(), name) == 0)
      ++count;
  }
  return count;
}

void BossStage::FailEnemyNodeAllocation(int nth) { g_FailEnemyNodeIn = nth; }

void BossStage::Frame() {
  // Clearing to black is what lets Snapshot take each pixel of another colour as drawn.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  UpdateStage(dev_);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  DrawStage(dev_);
  dev_->EndScene();
}

std::vector<EnemyNode*> BossStage::Parts() {
  std::vector<EnemyNode*> out;
  if (!g_EnemyList || !g_EnemyList->head) return out;
  // The head is a sentinel without an enemy, so the walk starts at the node after it.
  for (EnemyNode* n = g_EnemyList->head->next; n; n = n->next)
    if (n->kind >= kEnemyBossPart) out.push_back(n);
  return out;
}

void BossStage::ShootAt(const EnemyNode* part, float distance) {
  const D3DXVECTOR3 target(part->world._41, part->world._42, part->world._43);
  // From above-behind the craft's side of the part, turned toward its centre.
  D3DXMATRIX from, turn, muzzle;
  // At the default distance of 60 the muzzle stands 18 above the part and 60 back along Z.
  D3DXMatrixTranslation(&from, target.x, target.y + distance * 0.3f, target.z - distance);
  float c;
  BuildTurnTowardRotation(&turn, &from, target, 360.0f, &c);
  // With row vectors the left matrix applies first: the muzzle turns about its own origin and is
  // then moved. The other order would swing its position around the world's origin.
  D3DXMatrixMultiply(&muzzle, &turn, &from);
  g_PlayerShots.Fire(&muzzle, 14);
}

double BossStage::Snapshot(const std::string& name) {
  std::vector<uint32_t> px = testsupport::ReadBackBuffer(dev_);
  // A buffer of another size gives 0 and writes no picture.
  if (px.size() != 640 * 480) return 0;
  size_t lit = 0;
  for (uint32_t& p : px) {
    p |= 0xFF000000u;  // opaque, as the screen shows it
    if (p & 0xFFFFFF) ++lit;
  }
  std::vector<std::string> paths{temp_ + "/" + name + ".png"};
  if (const char* dir = getenv("STARGLADE_BOSS_SHOTS")) paths.push_back(std::string(dir) + "/" + name + ".png");
  for (const std::string& path : paths) testsupport::WriteArgbPng(path, 640, 480, px);
  return double(lit) / (640.0 * 480.0);
}

void BossStage::ExpectLikeReference(const std::string& name) {
  // Compares the PNG on disk, so Snapshot must have run with the same name earlier in this test.
  EXPECT_EQ(testsupport::CompareWithReference(temp_ + "/" + name + ".png", STARGLADE_BOSS_REFS, name, temp_,
                                         "STARGLADE_BOSS_NEW_REFS"),
            "");
}

}  // namespace bosstest
