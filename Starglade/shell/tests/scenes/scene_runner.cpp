// A game program that starts at the title or at the result scene instead of the logo, for
// the headless runs of those scenes. STARGLADE_START=title|result picks the first scene;
// STARGLADE_RESULT_SCORE is the final score the result scene finds, and the script list
// stands where the last adventure leaves it (entry 7). STARGLADE_START=dialogue starts the
// first stage with the list after the first adventure (entry 1); once the stage's intro is
// over its mid-stage dialogue begins at once, the craft is lost in the dialogue's 60th frame,
// and the 30th frame of the title that follows the game over is saved. STARGLADE_FOG=1
// leaves the device as a stage does. At the end it writes one line on
// stderr: "[runner] scene=<name> line=<script list index> scripter=<open scripts>".
#include <windows.h>
#include <mmsystem.h>

#include <Scripter.h>
#include <Tonewell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat.h"
#include "core/joystick.h"
#include "shell/managers.h"
#include "shell/result_scene.h"
#include "shell/scene_flow.h"
#include "shell/shell.h"
#include "shell/title_scene.h"
#include "stage/craft.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"

InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

namespace {

const char* SceneName(SceneFunc f) {
  if (f == TitleRun) return "title";
  if (f == TitleFadeOut) return "fade";
  if (f == AdvRun || f == AdvEnter) return "adventure";
  if (f == ResultRun) return "result";
  if (f == TitleEnter) return "title-enter";
  if (f == nullptr) return "none";
  return "other";
}

// STARGLADE_START=dialogue, after every scene step.
void LoseTheStageInItsDialogue() {
  static bool started = false;
  static int dialogueFrames = 0, titleFrames = 0;
  StageState& s = g_StageState;
  if (g_CurrentScene == StageRun && s.state == kStagePlay && !s.updateHook) {
    if (!started && s.phase == kPhaseFlight) {
      s.phase = kPhaseDialogue;
      started = true;
    }
    if (s.phase == kPhaseDialogue && g_ScenePhase == 1 && ++dialogueFrames == 60)
      g_Player.energy = 0;
  }
  if (g_CurrentScene == TitleRun && ++titleFrames == 29) plat::ShootNextFrame();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow) {
  g_AppSettings = LoadInitApp("/InitApp.ini");
  HWND window = nullptr;
  if (!CreateAppWindow(instance, &window, cmdShow, g_AppSettings)) return 3;
  D3DContext context = {};
  if (!InitDirect3D(window, g_AppSettings, &context)) return 3;
  g_RenderDevice = context.device;
  // The game's holders of default-pool resources, let go and made again around a reset.
  AddDeviceResource(&context, &g_RenderTarget);
  AddDeviceResource(&context, &g_EdgeOutline);
  AddDeviceResource(&context, StageDeviceResource());
  if (!InitDS(&g_SoundDevice, window, &g_PrimarySoundBuffer))
    fprintf(stderr, "[runner] no sound device\n");
  if (g_JoyInput.Create(window, instance)) g_JoyInput.SetupJoystick(window);

  LayerManager* layers = nullptr;
  QLManager* messages = nullptr;
  PWManager* choices = nullptr;
  CreateManagers(&layers, &messages, &choices, context, window);

  const char* start = getenv("STARGLADE_START");
  timeBeginPeriod(1);
  if (start && strcmp(start, "result") == 0) {
    // What the adventures leave behind for the result scene.
    g_ScripterInstance = CreateScripter(layers, messages, choices, g_SoundDevice);
    if (g_ScripterInstance)
      g_ScripterInstance->SetScreenSize(g_ScripterInstance, 640, 480);
    layers->SetDevice(layers, context.device);
    g_ScriptListFile = fopen("DATA/script.list", "r");
    g_ScriptLineIndex = 7;
    const char* score = getenv("STARGLADE_RESULT_SCORE");
    g_StageState.score = score ? atoi(score) : 0;
    g_CurrentScene = ResultEnter;
  } else if (start && strcmp(start, "dialogue") == 0) {
    // What the first adventure leaves behind for its stage.
    g_ScripterInstance = CreateScripter(layers, messages, choices, g_SoundDevice);
    if (g_ScripterInstance)
      g_ScripterInstance->SetScreenSize(g_ScripterInstance, 640, 480);
    layers->SetDevice(layers, context.device);
    g_ScriptListFile = fopen("DATA/script.list", "r");
    g_ScriptLineIndex = 1;
    g_ScenePhase = 0;
    g_CurrentScene = StageEnter;
  } else {
    g_CurrentScene = TitleEnter;
  }
  const bool loseInDialogue = start && strcmp(start, "dialogue") == 0;

  // STARGLADE_FOG=1: the device state a stage leaves behind (fog, a letterbox viewport).
  const char* fog = getenv("STARGLADE_FOG");
  if (fog && strcmp(fog, "1") == 0) {
    IDirect3DDevice9* d = context.device;
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFFD96A00);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    float start = 0.0f, end = 8000.0f;
    DWORD bits;
    memcpy(&bits, &start, sizeof bits);
    d->SetRenderState(D3DRS_FOGSTART, bits);
    memcpy(&bits, &end, sizeof bits);
    d->SetRenderState(D3DRS_FOGEND, bits);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    D3DVIEWPORT9 letterbox = {0, 50, 640, 380, 0.0f, 1.0f};
    d->SetViewport(&letterbox);
  }

  MSG msg = {};
  do {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (g_CurrentScene) {
      int r = g_CurrentScene(layers, messages, choices, &context);
      if (loseInDialogue) LoseTheStageInItsDialogue();
      if (r == kSceneLost) {
        ResetDevice(&context);
      } else if (r == kSceneEnd) {
        msg.wParam = 0;
        break;
      }
    }
  } while (msg.message != WM_QUIT);

  fprintf(stderr, "[runner] scene=%s line=%d scripter=%d\n", SceneName(g_CurrentScene),
          g_ScriptLineIndex, g_ScripterInstance ? g_ScripterInstance->depth : -1);
  if (g_ResultModels) {
    ReleaseResultScene(g_ResultModels);
    g_ResultModels = nullptr;
  }
  ReleaseTitleBackdrop();
  EndScriptProgress();
  DeleteManagers(layers, messages, choices, window);
  ReleaseDirect3D(&context);
  g_RenderDevice = nullptr;
  if (g_TitleMusic) g_TitleMusic->Release();
  g_TitleMusic = nullptr;
  FinDS(g_SoundDevice, g_PrimarySoundBuffer);
  g_JoyInput.Release();
  timeEndPeriod(1);
  return static_cast<int>(msg.wParam);
}
