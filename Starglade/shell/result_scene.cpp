// The result scene's steps, its set-up and teardown, the step chain and its drawing.
#include "shell/result_scene.h"

#include <windows.h>
#include <mmsystem.h>

#include <Scripter.h>
#include <Tonewell.h>

#include <cstdio>
#include <string>

#include "shell/scene_flow.h"
#include "shell/title_scene.h"
#include "stage/effects.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/folders.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Shows the reward for the final score: ResultEnter loads the models, sounds and script, ResultRun
// draws a frame per call, and ResultLeave frees the scene and hands over to the title. ResultRun
// calls the function in g_ResultStep, whose return value keeps that step, moves on through
// NextResultStep or ends the scene. The animation steps change the models' world matrices and then
// call DrawResultScene, which runs the task list to queue the glow before it draws the models.
CObject3D* g_ResultModels = nullptr;
ResultStepFunc g_ResultStep = nullptr;
BYTE g_ResultStepCounter = 0;
BYTE g_ResultPulseCount = 0;

namespace {

constexpr int kResultSoundCount = 6;
const char* const kRewardMeshes[3] = {"aitem1.x", "fuku.x", "rei.x"};
const char* const kGlowTexture = "DATA/bitmap/hikari.png";

// Slot 0 holds the music, an OGG file, so its entry in the wave table is null and the wave loop
// starts at 1. Sounds still in the slots are released before new ones are loaded.
void LoadResultSounds() {
  static const char* const kWaves[kResultSoundCount] = {
      nullptr,
      "DATA/sound/result/rakka.wav",
      "DATA/sound/result/DrinkA@11.wav",
      "DATA/sound/result/PutG@11.wav",
      "DATA/sound/result/TimeRecA@rev-high.wav",
      "DATA/sound/result/DishF@16.wav",
  };
  for (int i = 0; i < kResultSoundCount; ++i) {
    if (g_SoundSlots[i]) {
      g_SoundSlots[i]->Release();
      g_SoundSlots[i] = nullptr;
    }
  }
  // A file that does not load is reported by the sound library; its slot stays empty and is
  // never played.
  if (LoadOggFile("DATA/sound/result/r-bgm.ogg", 2, g_SoundDevice, &g_SoundSlots[0]) != 1)
    g_SoundSlots[0] = nullptr;
  for (int i = 1; i < kResultSoundCount; ++i)
    if (LoadWaveFile(kWaves[i], g_SoundDevice, &g_SoundSlots[i]) != 1) g_SoundSlots[i] = nullptr;
}

// The model files are named without a folder, so DATA/xfile is the current directory during the
// loads. It must be set back afterwards, because the glow image and the sounds use paths relative
// to the base folder. reward indexes kRewardMeshes and must be 0 to 2.
void LoadResultMeshes(IDirect3DDevice9* device, int reward) {
  const std::string base = WorkingDirectory();
  const std::string folder = base + "/DATA/xfile";
  if (!SetCurrentDirectoryA(folder.c_str())) {
    fprintf(stderr, "[result] cannot enter the folder %s\n", folder.c_str());
    return;
  }
  const char* files[3] = {"f.x", "z2.x", kRewardMeshes[reward]};
  for (int i = 0; i < 3; ++i)
    if (!g_StageMeshes[i].Load(device, files[i]))
      fprintf(stderr, "[result] the model %s did not load; the scene runs without it\n",
              files[i]);
  SetCurrentDirectoryA(base.c_str());
}

}  // namespace

void PlayResultSound(int slot, DWORD flags) {
  if (g_SoundSlots[slot]) g_SoundSlots[slot]->Play(0, 0, flags);
}

// The result is both the index into kRewardMeshes and the number of script-list entries to skip. A
// limit belongs to the higher reward: 5199 gives 0, 5200 gives 1 and 8500 gives 2.
int RewardForScore(int score) {
  if (score < 5200) return 0;
  if (score < 8500) return 1;
  return 2;
}

int ResultEnter(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  // The stage left its fog and sprite states on.
  RestoreShellDeviceState(context);
  InitResultScene(context->device, &g_ResultModels, &g_ResultStep);
  g_CurrentScene = ResultRun;
  return kSceneGoOn;
}

int ResultRun(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (SUCCEEDED(d->BeginScene())) {
    // F just selects the next scene function; the rest of this frame still runs.
    if (GetAsyncKeyState('F')) g_CurrentScene = ResultLeave;
    // While Space is held nothing runs and nothing is drawn.
    if (!GetAsyncKeyState(VK_SPACE) && g_ResultStep) {
      int r = g_ResultStep(d, g_ResultModels);
      if (r == kResultNext)
        NextResultStep(&g_ResultStep);
      else if (r == kResultLeave)
        g_CurrentScene = ResultLeave;
    }
    d->EndScene();
  }
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  Sleep(1);
  return kSceneGoOn;
}

int ResultLeave(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  // Nothing of the scene stays bound to the device once its textures go.
  UnbindSceneResources(context->device);
  ReleaseResultScene(g_ResultModels);
  g_ResultModels = nullptr;
  g_ResultStep = nullptr;
  // Left with F, the reward script is still open: the next adventure's script would be
  // stacked on it and the reward would run on after it. The next adventure makes a fresh
  // interpreter instead.
  if (g_ScripterInstance && g_ScripterInstance->depth > 0) {
    DeleteScripter(g_ScripterInstance);
    g_ScripterInstance = nullptr;
  }
  g_CurrentScene = TitleEnter;
  // With the line index back at 0, AdvEnter treats the next adventure as a new game and clears the
  // stage index and carried score.
  ResetScriptProgress();
  context->device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  context->device->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
  return kSceneGoOn;
}

bool InitResultScene(IDirect3DDevice9* device, CObject3D** models, ResultStepFunc* step) {
  int reward = RewardForScore(g_StageState.score);
  LoadResultMeshes(device, reward);
  g_TextureManager.StoreTexture(device, kGlowTexture);

  CObject3D* m = new CObject3D[3];
  for (int i = 0; i < 3; ++i) {
    m[i].mesh = &g_StageMeshes[i];
    m[i].ResetMatrix();
  }
  m[0].Translate(0.0f, 17.0f, 0.0f);
  m[0].Scale(1.8f, 1.8f, 1.8f);
  m[1].RotateY(180.0f);
  m[1].Translate(-6.0f, 30.0f, 0.0f);
  // Zero scale collapses the reward model, so it is drawn unseen until ResultStep_Reward rebuilds
  // its matrix.
  m[2].Scale(0.0f, 0.0f, 0.0f);
  m[2].Translate(0.0f, 2.8f, 0.0f);
  *models = m;

  g_Camera.ResetMatrix();
  g_Camera.Translate(0.0f, 1.0f, -10.0f);
  g_Camera.ApplyView(device);
  g_Camera.ApplyProjection(device);

  *step = ResultStep_Script;
  g_ScenePhase = 0;
  // The two sway values change meaning with the step: roll angle and scale in ResultStep_SpinIn,
  // width and height in ResultStep_Pulse, and X alone as the growth in ResultStep_Reward. The
  // first two steps leave the start values for their successor.
  g_SwayStepX = 0.0f;
  g_SwayStepY = 1.0f;
  // Every visit starts the chain at its beginning, also after one left with F.
  g_ResultStepCounter = 0;
  g_ResultPulseCount = 0;

  SkipAndOpenScript(static_cast<BYTE>(reward));
  LoadResultSounds();

  g_TaskList = NewTaskList();
  if (g_TaskList) {
    CEffectObject* glow = NewTaskRecord<CEffectObject>();
    TaskNode* task = glow ? g_TaskList->AddTask(g_TaskList) : nullptr;
    if (task) {
      glow->transform.ResetMatrix();
      glow->transform.Scale(0.5f, 0.5f, 0.5f);
      glow->transform.world._43 = -4.0f;
      task->ownsData = 1;
      task->data = glow;
      task->fn = ResultGlow_Step;
    } else {
      // Without a node nothing owns the record, so it is freed here; free accepts the null of a
      // failed allocation.
      free(glow);
    }
  }
  SetScripterState(kScriptRunning);
  return true;
}

bool ReleaseResultScene(CObject3D* models) {
  delete[] models;
  for (int i = 0; i < kResultSoundCount; ++i) {
    if (g_SoundSlots[i]) {
      g_SoundSlots[i]->Release();
      g_SoundSlots[i] = nullptr;
    }
  }
  for (int i = 0; i < 3; ++i) g_StageMeshes[i].Free();
  g_TextureManager.ReleaseAllTextures();
  if (g_TaskList) {
    g_TaskList->Release(g_TaskList);
    g_TaskList = nullptr;
  }
  return true;
}

// The counter selects the step to start and moves on after the switch. With the Script step set by
// InitResultScene the order is Script, Drop, Script, SpinIn, Pulse, Reward, Script. The counter is
// then 0 again, so a further stop in the script starts over with the drop.
void NextResultStep(ResultStepFunc* step) {
  switch (g_ResultStepCounter) {
    case 0:
      PlayResultSound(0, DSBPLAY_LOOPING);
      PlayResultSound(1, 0);
      *step = ResultStep_Drop;
      break;
    case 1:
      SetScripterState(kScriptRunning);
      *step = ResultStep_Script;
      break;
    case 2:
      *step = ResultStep_SpinIn;
      break;
    case 3:
      *step = ResultStep_Pulse;
      break;
    case 4:
      *step = ResultStep_Reward;
      break;
    default:
      SetScripterState(kScriptRunning);
      *step = ResultStep_Script;
      break;
  }
  g_ResultStepCounter = static_cast<BYTE>((g_ResultStepCounter + 1) % 6);
}

int DrawResultScene(IDirect3DDevice9* device, CObject3D* models) {
  // Sprites and models 0 and 2 are drawn unlit; model 1 is lit, so it waits until lighting is back
  // on.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_SpriteQueue.Clear();
  g_SpriteQueue.SetCamera(&g_Camera.world);
  if (g_TaskList) g_TaskList->RunTasks(g_TaskList);
  g_SpriteQueue.DrawAll(device);
  if (models) {
    for (int i : {0, 2}) {
      models[i].SetWorldTransform(device);
      models[i].Draw(device);
    }
  }
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  if (models) {
    models[1].SetWorldTransform(device);
    models[1].Draw(device);
  }
  return 1;
}

int ResultGlow_Step(TaskNode* node) {
  IDirect3DTexture9* texture = g_TextureManager.FindTexture(kGlowTexture);
  // A missing glow image was reported by the store; nothing is queued without it.
  if (!texture) return 1;
  const CObject3D& glow = static_cast<CEffectObject*>(node->data)->transform;
  SpriteItem item = {};
  item.right = 256.0f;
  item.bottom = 256.0f;
  item.texture = texture;
  item.colour = 0xC8FFFF64;
  D3DXMATRIX flat, small;
  // The quad is turned flat, shrunk and then placed by the glow's own transform, since D3DX
  // applies the left matrix first. A side of 256 becomes 15.36 here and 7.68 after the transform's
  // 0.5 scale.
  D3DXMatrixRotationX(&flat, D3DX_PI / 2);
  D3DXMatrixScaling(&small, 0.06f, 0.06f, 0.06f);
  D3DXMatrixMultiply(&item.world, &flat, &small);
  D3DXMatrixMultiply(&item.world, &item.world, &glow.world);
  item.mode = kSpriteQuad;
  g_SpriteQueue.Add(item);
  return 1;
}
