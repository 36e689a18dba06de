// A stage on the real device with the demo data, driven frame by frame: the load with its fixed
// texture ids, the course from flight through the mid-stage dialogue and the boss phase to
// the clear and the closing overlay, the failure overlay, and the release.
#include <gtest/gtest.h>
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <Scripter.h>
#include <Tonewell.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plat.h"
#include "shell/scene_flow.h"
#include "stage/craft.h"
#include "stage/enemy.h"
#include "stage/missiles.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"
#include "game_devices.h"
#include "testsupport/temp_folder.h"

// The entry's globals (win_main.cpp), which this test stands in for.
InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

namespace {

// An interpreter record that records what it is asked and finishes on request.
struct FakeScripter {
  Scripter record{};
  std::vector<std::string> opened;
  int result = 3;
};
FakeScripter g_Fake;

class StageFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenGameDevices(&devices_);
    window_ = devices_.window;
    d3d_ = devices_.d3d;
    dev_ = devices_.device;
  }
  static void TearDownTestSuite() { CloseGameDevices(&devices_); }

  void SetUp() override {
    ASSERT_NE(dev_, nullptr);
    char cwd[4096];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    saved_ = cwd;
    ASSERT_TRUE(SetCurrentDirectoryA(STARGLADE_RUN_DIR));
    g_StageIndex = 0;
    g_CarriedScore = 0;
    g_Fake = FakeScripter{};
    g_Fake.record.OpenScript = [](Scripter*, const char* path) {
      g_Fake.opened.push_back(path);
      return 1;
    };
    g_Fake.record.SetScriptState = [](Scripter*, BYTE) {};
    g_Fake.record.UpdateScript = [](Scripter*) { return g_Fake.result; };
    g_ScripterInstance = &g_Fake.record;
    g_ScriptListFile = fopen("DATA/script.list", "r");
    ASSERT_NE(g_ScriptListFile, nullptr);
    g_ScriptLineIndex = 1;  // the first adventure read entry 0
    g_ScenePhase = 0;
    g_CurrentScene = nullptr;
  }
  void TearDown() override {
    ReleaseStage();
    g_ScripterInstance = nullptr;
    if (g_ScriptListFile) fclose(g_ScriptListFile);
    g_ScriptListFile = nullptr;
    SetCurrentDirectoryA(saved_.c_str());
  }

  void Frame() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    UpdateStage(dev_);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    DrawStage(dev_);
    dev_->EndScene();
  }

  static GameDevices devices_;
  static HWND window_;
  static IDirect3D9* d3d_;
  static IDirect3DDevice9* dev_;
  std::string saved_;
};

GameDevices StageFlow::devices_;
HWND StageFlow::window_ = nullptr;
IDirect3D9* StageFlow::d3d_ = nullptr;
IDirect3DDevice9* StageFlow::dev_ = nullptr;

TEST_F(StageFlow, LoadGivesTheFixedResourcesAndAFreshStatusRecord) {
  g_CarriedScore = 420;
  g_StageState.state = kStageFailed;  // left over from an earlier stage
  ASSERT_EQ(InitStage(dev_), 1);
  EXPECT_TRUE(StageIsLoaded());
  // All 72 textures, in the table's order.
  ASSERT_EQ(g_TextureManager.Count(), kStageTextureCount);
  EXPECT_EQ(g_TextureManager.GetTexture(44), g_TextureManager.FindTexture("0.png"));
  EXPECT_EQ(g_TextureManager.GetTexture(66), g_TextureManager.FindTexture("clear.png"));
  EXPECT_EQ(g_TextureManager.GetTexture(71), g_TextureManager.FindTexture("tya2.png"));
  for (int i = 0; i < kStageMeshCount; ++i) EXPECT_NE(g_StageMeshes[i].mesh, nullptr) << i;
  EXPECT_NE(g_EnemyList, nullptr);
  EXPECT_NE(g_TaskList, nullptr);
  ASSERT_NE(g_SoundDevice, nullptr);
  for (int i = 0; i < kStageSoundCount; ++i) EXPECT_NE(g_SoundSlots[i], nullptr) << i;
  for (int i = kStageSoundCount; i < kSoundSlotCount; ++i) EXPECT_EQ(g_SoundSlots[i], nullptr);
  for (const MissileSlot& m : g_PlayerMissiles.slots) EXPECT_NE(m.sound, nullptr);
  ASSERT_NE(g_StageMusic, nullptr);
  ASSERT_NE(g_StageMusic->buffer, nullptr);
  DWORD status = 0;
  g_StageMusic->buffer->GetStatus(&status);
  EXPECT_TRUE(status & DSBSTATUS_LOOPING);

  const StageState& s = g_StageState;
  EXPECT_EQ(s.state, kStagePlay);
  EXPECT_EQ(s.phase, kPhaseFlight);
  EXPECT_EQ(s.frameCount, 0);
  EXPECT_EQ(s.score, 420);
  EXPECT_EQ(s.shownScore, 420);
  EXPECT_NE(s.updateHook, nullptr);  // the intro
  EXPECT_EQ(s.drawHook, nullptr);
  EXPECT_EQ(s.currentBoss, nullptr);
  EXPECT_EQ(s.letterboxViewport.Y, 50u);
  EXPECT_EQ(s.letterboxViewport.Height, 380u);
  EXPECT_EQ(s.fullViewport.Height, 480u);
  EXPECT_EQ(g_StageTimeLimit, 185000);
  DWORD fog = 0;
  dev_->GetRenderState(D3DRS_FOGCOLOR, &fog);
  EXPECT_EQ(fog, 0xFFC2D6F0u);
  EXPECT_EQ(g_Player.energy, 1000);
  EXPECT_FLOAT_EQ(g_Player.world._42, 600.0f);
  EXPECT_FLOAT_EQ(g_Player.world._43, -2000.0f);

  // A cleared stage moves the course on once, however often it is released.
  ReleaseStage();
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 1);
  EXPECT_FALSE(StageIsLoaded());
  EXPECT_EQ(g_TextureManager.Count(), 0);
  EXPECT_EQ(g_EnemyList, nullptr);
  EXPECT_EQ(g_TaskList, nullptr);
  for (IDirectSoundBuffer8* slot : g_SoundSlots) EXPECT_EQ(slot, nullptr);
  // The missiles' copies go with the stage.
  for (const MissileSlot& m : g_PlayerMissiles.slots) EXPECT_EQ(m.sound, nullptr);
  EXPECT_EQ(g_StageMusic, nullptr);
}

TEST_F(StageFlow, DialogueThenBossThenClearAndClosing) {
  // The second stage (its boss is tested with the bosses; here it is only brought down).
  g_StageIndex = 1;
  ASSERT_EQ(InitStage(dev_), 1);
  StageState& s = g_StageState;
  s.updateHook = nullptr;  // past the intro
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(s.phase, kPhaseFlight);

  // The clock passes the limit: the dialogue opens the entry after the adventure's.
  s.startTime -= 185001;
  Frame();
  EXPECT_EQ(s.phase, kPhaseDialogue);
  ASSERT_EQ(g_Fake.opened.size(), 1u);
  EXPECT_EQ(g_Fake.opened[0], "DATA/script/mid01.txt");
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(s.phase, kPhaseDialogue);
  g_Fake.result = kScriptFinished;
  Frame();
  EXPECT_EQ(s.phase, kPhaseBoss);

  // The boss phase: the creature rises, and once the fight is on its body is made to report
  // the whole HP as gone, so that its death cut-scene leads to the clear.
  Frame();
  EXPECT_NE(s.currentBoss, nullptr);
  int boss = 0;
  while (s.state != kStageBossFight && boss < 3000) {
    Frame();
    ++boss;
  }
  ASSERT_EQ(s.state, kStageBossFight);
  for (EnemyNode* n = g_EnemyList->head->next; n; n = n->next) {
    if (n->kind == kEnemyBossPart) n->hp = -100000;
  }
  while (s.state != kStageCleared && boss < 6000) {
    Frame();
    ++boss;
  }
  EXPECT_EQ(s.state, kStageCleared);
  int frames = 0;
  while (s.state == kStageCleared && frames < 400) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 201);
  EXPECT_EQ(s.state, kStageClosing);
  s.score = 777;
  frames = 0;
  while (g_CurrentScene == nullptr && frames < 400) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 254);  // the frame in which state 4 began drew its first overlay frame
  EXPECT_EQ(g_CurrentScene, StageLeave);
  EXPECT_EQ(g_CarriedScore, 777);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 2);
}

TEST_F(StageFlow, GameOverOverlayEndsTheStageForTheFirstStage) {
  g_StageIndex = 0;
  ASSERT_EQ(InitStage(dev_), 1);
  StageState& s = g_StageState;
  s.updateHook = nullptr;
  Frame();
  g_Player.energy = 0;
  Frame();
  EXPECT_EQ(s.state, kStageFailed);
  EXPECT_NE(s.updateHook, nullptr);
  int frames = 1;
  while (g_CurrentScene == nullptr && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 600);
  EXPECT_EQ(g_CurrentScene, StageLeave);
  EXPECT_EQ(g_StageIndex, 0);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 0);  // a failed stage does not move the course on
}

TEST_F(StageFlow, MissingStageFileStillRuns) {
  // A copy of the run folder without the first stage's file.
  namespace fs = std::filesystem;
  testsupport::TempFolder folder("stage-flow");
  const fs::path copy = folder / "run";
  testsupport::CopyDemoData(copy);
  ASSERT_TRUE(fs::remove(copy / "DATA/stage1.txt"));
  ASSERT_TRUE(SetCurrentDirectoryA(copy.c_str()));
  plat::ClearBoxLog();

  g_StageIndex = 0;
  ASSERT_EQ(InitStage(dev_), 1);
  // The load says so, and the stage has no enemies: the intro has no formation to show.
  const std::vector<plat::BoxRecord> boxes = plat::BoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Load_Stage");
  EXPECT_EQ(boxes[0].text, reinterpret_cast<const char*>(u8"ステージファイルがありません"));
  EXPECT_EQ(g_EnemyList->total, 0);
  for (int i = 0; i < 30; ++i) Frame();
  g_StageState.updateHook = nullptr;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(g_StageState.state, kStagePlay);
  EXPECT_EQ(g_StageState.phase, kPhaseFlight);
  ReleaseStage();
  EXPECT_EQ(g_StageIndex, 1);
  SetCurrentDirectoryA(saved_.c_str());
}

TEST_F(StageFlow, AMissingTextureKeepsItsSlotAndTheLaterIds) {
  // A copy of the run folder with one early image taken away.
  namespace fs = std::filesystem;
  testsupport::TempFolder folder("stage-flow");
  const fs::path copy = folder / "run";
  testsupport::CopyDemoData(copy);
  constexpr int kGone = 2;
  ASSERT_TRUE(fs::remove(copy / "DATA/bitmap" / kStageTextureFiles[kGone]));
  ASSERT_TRUE(SetCurrentDirectoryA(copy.c_str()));

  ASSERT_EQ(InitStage(dev_), 1);
  ASSERT_EQ(g_TextureManager.Count(), kStageTextureCount);
  EXPECT_EQ(g_TextureManager.GetTexture(kGone), nullptr);
  for (int id = 0; id < kStageTextureCount; ++id) {
    if (id == kGone) continue;
    ASSERT_NE(g_TextureManager.GetTexture(id), nullptr) << id;
    EXPECT_EQ(g_TextureManager.GetTexture(id), g_TextureManager.FindTexture(kStageTextureFiles[id]))
        << id;
  }
  // The digits the HUD finds by name and the images it takes by id still match their slots.
  EXPECT_EQ(g_TextureManager.GetTexture(44), g_TextureManager.FindTexture("0.png"));
  EXPECT_EQ(g_TextureManager.GetTexture(71), g_TextureManager.FindTexture("tya2.png"));

  // The stage plays and draws with the hole in its table.
  g_StageState.updateHook = nullptr;
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(g_StageState.state, kStagePlay);
  ReleaseStage();
  SetCurrentDirectoryA(saved_.c_str());
}

}  // namespace
