// Loading and freeing a stage, with its fixed mesh, texture and sound numbering.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "stage/craft.h"
#include "stage/cutscenes.h"
#include "stage/enemy.h"
#include "stage/hud.h"
#include "stage/missiles.h"
#include "stage/stage_file.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"

namespace {

bool g_StageLoaded = false;

class StageDeviceObjects final : public CDeviceResource {
 public:
  void OnLostDevice() override {
    if (g_StageSprite) g_StageSprite->OnLostDevice();
    if (g_StageFont) g_StageFont->OnLostDevice();
  }
  void OnResetDevice(IDirect3DDevice9*) override {
    if (g_StageSprite) g_StageSprite->OnResetDevice();
    if (g_StageFont) g_StageFont->OnResetDevice();
  }
};
StageDeviceObjects g_StageDeviceObjects;

// Sound copies that stage objects made of the stage's slots; released with the stage.
constexpr int kMaxKeptCopies = 512;
IDirectSoundBuffer8* g_KeptCopies[kMaxKeptCopies];
int g_KeptCopyCount = 0;

void Enter(const std::string& dir) {
  if (!SetCurrentDirectoryA(dir.c_str()))
    fprintf(stderr, "[stage] cannot enter the folder %s\n", dir.c_str());
}

// A file that does not load keeps its slot, empty, so every later id stays on its own image.
void StoreStageTextures(IDirect3DDevice9* device) {
  for (int id = 0; id < kStageTextureCount; ++id) {
    int before = g_TextureManager.Count();
    if (id == kGunTextureId)
      g_TextureManager.StoreTextureEx(device, kStageTextureFiles[id], 64, 64, 0xFFFF00FF);
    else
      g_TextureManager.StoreTexture(device, kStageTextureFiles[id]);
    if (g_TextureManager.Count() == before) g_TextureManager.StoreEmpty(kStageTextureFiles[id]);
  }
}

}  // namespace

void KeepStageSoundCopy(IDirectSoundBuffer8* copy) {
  if (!copy) return;
  if (g_KeptCopyCount < kMaxKeptCopies) {
    g_KeptCopies[g_KeptCopyCount++] = copy;
    return;
  }
  // The list is full: the oldest copy that has stopped playing gives up its place.
  for (int i = 0; i < g_KeptCopyCount; ++i) {
    DWORD status = 0;
    if (SUCCEEDED(g_KeptCopies[i]->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING)) {
      g_KeptCopies[i]->Release();
      g_KeptCopies[i] = copy;
      return;
    }
  }
  fprintf(stderr, "[stage] more than %d sound copies playing at once\n", kMaxKeptCopies);
  copy->Release();
}

int CreateStageFont(IDirect3DDevice9* device, ID3DXFont** out, int height, int bold,
                    BYTE italic, const char* face) {
  LOGFONTA font;
  memset(&font, 0, sizeof font);
  font.lfHeight = height;
  font.lfWidth = 0;
  font.lfWeight = bold ? 700 : 400;
  font.lfItalic = italic;
  font.lfCharSet = 128;  // Shift-JIS
  if (face) {
    strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
  }
  return SUCCEEDED(D3DXCreateFontIndirect(device, &font, out)) ? 1 : 0;
}

CDeviceResource* StageDeviceResource() { return &g_StageDeviceObjects; }

int InitStage(IDirect3DDevice9* device) {
  const std::string w = WorkingDirectory();

  Enter(w + "/DATA/xfile");
  for (int i = 0; i < kStageMeshCount; ++i) g_StageMeshes[i].Load(device, kStageMeshFiles[i]);

  Enter(w);
  g_EdgeOutline.Create(device, g_StageMeshes[kMeshCraft].mesh);

  Enter(w + "/DATA/bitmap");
  StoreStageTextures(device);

  Enter(w);
  Enter(w + "/DATA/sound");
  for (IDirectSoundBuffer8*& slot : g_SoundSlots) slot = nullptr;

  g_StageMusic = static_cast<StreamData*>(calloc(1, sizeof(StreamData)));
  if (g_StageMusic && g_SoundDevice &&
      CreateStreamSoundBuffer(g_SoundDevice, g_StageMusic, "game.ogg") &&
      g_StageMusic->buffer) {
    CreateWriteFuncThread(g_StageMusic);
  }

  for (int i = 0; i < kStageSoundCount; ++i)
    if (g_SoundDevice) LoadWaveFile(kStageSoundFiles[i], g_SoundDevice, &g_SoundSlots[i]);

  for (MissileSlot& slot : g_PlayerMissiles.slots) {
    slot.sound = nullptr;
    if (g_SoundDevice && g_SoundSlots[kSoundBom])
      CreateDuplicateBuffer(g_SoundDevice, g_SoundSlots[kSoundBom], &slot.sound);
  }

  Enter(w);
  // Without a stream the stage runs silent.
  if (g_StageMusic && g_StageMusic->buffer) g_StageMusic->buffer->Play(0, 0, DSBPLAY_LOOPING);

  g_Player.mesh = &g_StageMeshes[kMeshCraft];
  g_Player.Reset();
  g_Player.Translate(0.0f, 600.0f, -2000.0f);

  g_EnemyList = static_cast<EnemyManager*>(calloc(1, sizeof(EnemyManager)));
  if (g_EnemyList) {
    g_EnemyList->Init = EnemyManager_Init;
    g_EnemyList->Init(g_EnemyList);
  }
  g_TaskList = NewTaskList();

  static const char* const kStageFiles[3] = {"DATA/stage1.txt", "DATA/stage2.txt",
                                             "DATA/stage3.txt"};
  if (g_StageIndex >= 0 && g_StageIndex < 3)
    g_StageData.Load_Stage(device, kStageFiles[g_StageIndex], g_StageIndex);
  else
    fprintf(stderr, "[stage] no stage file for stage index %d\n", g_StageIndex);
  g_StageData.BuildField(device);

  D3DXCreateSprite(device, &g_StageSprite);

  // A missing font is reported but does not stop the load: the stage never draws with it,
  // and everything below must be set up for the stage to run.
  int fontMade = CreateStageFont(device, &g_StageFont, 17, 0, 0, "ＭＳ ゴシック");
  if (!fontMade) fprintf(stderr, "[stage] the stage font could not be created\n");

  g_RenderTarget.Create(device);

  g_EnergyGauge.Init(580, 605, 1000, 59, 222);
  g_BoostGauge.Init(520, 535, 1000, 155, 140);

  device->SetRenderState(D3DRS_FOGCOLOR, g_StageIndex == 0 ? 0xFFC2D6F0 : 0xFFD96A00);
  device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  float fogStart = 0.0f;
  float fogEnd = 8000.0f;
  DWORD bits;
  memcpy(&bits, &fogStart, sizeof bits);
  device->SetRenderState(D3DRS_FOGSTART, bits);
  memcpy(&bits, &fogEnd, sizeof bits);
  device->SetRenderState(D3DRS_FOGEND, bits);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);

  InitScoreDigits(7, 60.0f, 40.0f, 20.0f);

  memset(&g_StageState, 0, sizeof g_StageState);
  g_StageState.fullViewport = {0, 0, 640, 480, 0.0f, 1.0f};
  g_StageState.letterboxViewport = {0, 50, 640, 380, 0.0f, 1.0f};
  g_StageState.cutValue = 3.0f;
  g_StageState.shakeRange = 300;
  g_StageState.shakeOffset = 150;
  g_StageState.startTime = timeGetTime();
  g_StageState.drawHook = nullptr;
  g_StageState.updateHook = StageIntroEvent_Update;
  g_StageState.currentBoss = nullptr;
  g_StageState.score = g_CarriedScore;
  g_StageState.shownScore = g_CarriedScore;

  g_HudState.swingStep = 6.0f;
  StartCountdown(180, 3);
  SetCameraMatrix(&g_Camera.world);
  g_StageTimeLimit = 185000;
  g_StageLoaded = true;
  return fontMade;
}

void ReleaseStage() {
  // Nothing of the stage stays bound to the device once the stage lets go of it: the next
  // scene's drawing must not meet a stage buffer or texture in the device's state.
  if (g_RenderDevice) {
    g_RenderDevice->SetStreamSource(0, nullptr, 0, 0);
    g_RenderDevice->SetIndices(nullptr);
    for (DWORD stage = 0; stage < 8; ++stage) g_RenderDevice->SetTexture(stage, nullptr);
  }
  g_RenderTarget.Release();
  g_EdgeOutline.Release();
  g_TextureManager.ReleaseAllTextures();

  if (g_StageSprite) {
    g_StageSprite->Release();
    g_StageSprite = nullptr;
  }
  if (g_StageFont) {
    g_StageFont->Release();
    g_StageFont = nullptr;
  }

  if (g_EnemyList) {
    g_EnemyList->Destroy(g_EnemyList);
    g_EnemyList = nullptr;
  }
  if (g_TaskList) {
    g_TaskList->Release(g_TaskList);
    g_TaskList = nullptr;
  }

  ReleaseStageBosses();

  // The missiles' copies of slot 0 and the copies other stage objects kept go with the slots.
  for (MissileSlot& slot : g_PlayerMissiles.slots) {
    if (slot.sound) {
      slot.sound->Release();
      slot.sound = nullptr;
    }
  }
  for (int i = 0; i < g_KeptCopyCount; ++i) g_KeptCopies[i]->Release();
  g_KeptCopyCount = 0;
  for (IDirectSoundBuffer8*& slot : g_SoundSlots) {
    if (slot) {
      slot->Release();
      slot = nullptr;
    }
  }

  // The record is released whatever the stage opened into it: a boss may have reopened it on
  // its own music although "game.ogg" did not open, and a zeroed record releases nothing.
  if (g_StageMusic) {
    ReleaseStreamData(g_StageMusic);
    free(g_StageMusic);
    g_StageMusic = nullptr;
  }

  if (g_StageLoaded) g_StageData.Release();
  for (CXMesh& mesh : g_StageMeshes) mesh.Free();

  FreeCountdown();
  FreeScoreDigits();

  // Only a stage that was loaded moves the course on: a second call, or the call at exit
  // after the stage had already been left, changes nothing.
  if (g_StageLoaded && g_StageState.state != kStageFailed) g_StageIndex += 1;
  g_StageLoaded = false;
}

bool StageIsLoaded() { return g_StageLoaded; }
