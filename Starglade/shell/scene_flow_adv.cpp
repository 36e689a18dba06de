// The adventure scene: runs the next entry of "DATA/script.list" in the interpreter; when the
// script finishes, the entry's digit decides what follows (1 a stage, 2 the result scene).
#include <windows.h>
#include <d3dx9.h>

#include <Lamintra.h>
#include <Scripter.h>

#include <cstdio>

#include "core/joystick.h"
#include "shell/scene_flow.h"
#include "stage/stage_types.h"

IDirect3DTexture9* g_AdvOverlayTexture = nullptr;

namespace {
bool g_NoScripterReported = false;
bool g_OverlayFailureShown = false;
}  // namespace

int AdvEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
             D3DContext* context) {
  if (!g_ScripterInstance) {
    g_ScripterInstance = CreateScripter(layers, messages, choices, g_SoundDevice);
    if (g_ScripterInstance) {
      g_ScripterInstance->SetScreenSize(g_ScripterInstance, GetInitAppWidth(g_AppSettings),
                                        GetInitAppHeight(g_AppSettings));
    } else if (!g_NoScripterReported) {
      g_NoScripterReported = true;
      fprintf(stderr, "[scene] no script interpreter (no sound device): the adventure scenes "
                      "are skipped\n");
    }
    if (layers) layers->SetDevice(layers, context->device);
  }
  if (!g_ScriptListFile) {
    g_ScriptListFile = fopen("DATA/script.list", "r");
    if (!g_ScriptListFile) {
      // fopen has said why; without the list there is no game to play.
      g_ExitCode = kExitFailure;
      return kSceneEnd;
    }
  }
  // The first entry starts a new game: the stages begin again at the first, from no score.
  if (g_ScriptLineIndex == 0) {
    g_StageIndex = 0;
    g_CarriedScore = 0;
  }
  ReadScriptListLine(g_ScriptLineIndex);
  g_ScriptLineIndex = static_cast<BYTE>(g_ScriptLineIndex + 1);
  if (g_ScripterInstance) g_ScripterInstance->OpenScript(g_ScripterInstance, g_ScriptLine);
  SetScripterState(kScriptRunning);
  g_CurrentScene = AdvRun;
  g_ScenePhase = 0;
  // The overlay is loaded once, at its own size, and kept for every later adventure.
  if (!g_AdvOverlayTexture)
    D3DXCreateTextureFromFileExA(context->device, "DATA/bitmap/ADV/am6.bmp",
                                 D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                 nullptr, nullptr, &g_AdvOverlayTexture);
  return kSceneGoOn;
}

int AdvRun(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  JoyFlags joy = g_JoyInput.GetJoyState();
  if ((GetAsyncKeyState(VK_RETURN) || (joy & 0x10)) && g_ScenePhase != 1) {
    SetScripterState(kScriptRunning);
    g_ScenePhase = 1;
  } else {
    g_ScenePhase = 0;
  }
  Scripter* s = g_ScripterInstance;
  int r = s ? s->UpdateScript(s) : kScriptFinished;
  if (r == kScriptFinished) {
    g_ScenePhase = 0;
    if (g_ScriptFollowMode == 1)
      g_CurrentScene = StageEnter;
    else if (g_ScriptFollowMode == 2)
      g_CurrentScene = ResultEnter;
  }
  if (GetAsyncKeyState('O')) {
    D3DXVECTOR2 at(0.0f, 0.0f);
    if (!g_AdvOverlayTexture || !context->sprite ||
        FAILED(context->sprite->Draw(g_AdvOverlayTexture, nullptr, nullptr, nullptr, 0.0f, &at,
                                     0xFFFFFFFF))) {
      // Once, not on every frame the key is held.
      if (!g_OverlayFailureShown) {
        g_OverlayFailureShown = true;
        MessageBoxA(nullptr, "", "", MB_OK);
      }
    }
  }
  d->EndScene();
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  return kSceneGoOn;
}
