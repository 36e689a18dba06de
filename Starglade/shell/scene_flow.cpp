// Scene steps the entry calls itself.
//
// Placeholder until the scene flow lands: the first step stores a step that shows a black
// frame each time it runs, and leaving the stage has nothing to free.
#include "shell/shell.h"

namespace {

int BlackFrame(LayerManager*, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (SUCCEEDED(d->BeginScene())) d->EndScene();
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  return kSceneGoOn;
}

}  // namespace

int TeamLogoEnter(LayerManager*, QLManager*, PWManager*, D3DContext*) {
  g_CurrentScene = BlackFrame;
  return kSceneGoOn;
}

int StageLeave(LayerManager*, QLManager*, PWManager*, D3DContext*) { return kSceneGoOn; }
