// The glue that enters, runs and leaves a stage.
#include <windows.h>

#include <Scripter.h>

#include "shell/scene_flow.h"
#include "stage/stage_types.h"

int StageEnter(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  context->device->SetRenderState(D3DRS_LIGHTING, TRUE);
  InitStage(context->device);
  g_CurrentScene = StageRun;
  return kSceneGoOn;
}

int StageRun(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  UpdateStage(d);
  if (SUCCEEDED(d->BeginScene())) {
    DrawStage(d);
    d->EndScene();
  }
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  return kSceneGoOn;
}

int StageLeave(LayerManager*, QLManager*, PWManager*, D3DContext*) {
  bool loaded = StageIsLoaded();
  ReleaseStage();
  if (g_StageState.state == kStageFailed) {
    // A stage lost during its mid-stage dialogue leaves that script open; it would run on
    // under the next adventure's script. The interpreter is made afresh by the next
    // adventure instead.
    if (loaded && g_ScenePhase == 1 && g_ScripterInstance) {
      DeleteScripter(g_ScripterInstance);
      g_ScripterInstance = nullptr;
    }
    if (loaded) g_ScenePhase = 0;
    ResetScriptProgress();
    g_CurrentScene = TitleEnter;
  } else {
    g_CurrentScene = AdvEnter;
  }
  return kSceneGoOn;
}
