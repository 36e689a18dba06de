// The logo scene: the team logo fades in, stays until 3000 ms
// after its first frame, fades out, and the title follows; Enter leaves it at once.
#include <windows.h>
#include <mmsystem.h>

#include <Lamintra.h>

#include "shell/scene_flow.h"

int TeamLogoEnter(LayerManager* layers, QLManager*, PWManager*, D3DContext*) {
  layers->AddGroup(layers, 10, "TeamLogo");
  RECT whole = {0, 0, 0, 0};
  layers->LoadSprite(layers, "TeamLogo", 10, "logo", "DATA/bitmap/teamlogo.bmp", 0, 0, whole, 0,
                     0, 0);
  layers->SetSpriteColor(layers, "TeamLogo", 10, g_FadeColor);
  g_CurrentScene = TeamLogoRun;
  return kSceneGoOn;
}

int TeamLogoRun(LayerManager* layers, QLManager*, PWManager*, D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  if (g_ScenePhase == 0) {
    if ((g_FadeColor & 0xFF) < 0xFF)
      g_FadeColor += 0x030303;
    else
      g_ScenePhase = 1;
  } else if (g_SceneTime - g_SceneStartTime >= 3000) {
    g_FadeColor -= 0x030303;
    if (g_FadeColor <= 0xFF000000) g_CurrentScene = TeamLogoLeave;
  }
  if (GetAsyncKeyState(VK_RETURN)) g_CurrentScene = TeamLogoLeave;
  layers->SetSpriteColor(layers, "TeamLogo", 10, g_FadeColor);
  layers->DrawLayers(layers);
  d->EndScene();
  if (g_ScenePhase == 1) g_SceneTime = timeGetTime();
  HRESULT shown = d->Present(nullptr, nullptr, nullptr, nullptr);
  if (g_ScenePhase == -1) {
    g_SceneStartTime = timeGetTime();
    g_ScenePhase = 0;
  }
  Sleep(1);
  // A lost device is handed to the main loop to reset, as every other scene does, so that a
  // loss during the logo does not leave the screen black until the title.
  return FAILED(shown) ? kSceneLost : kSceneGoOn;
}

int TeamLogoLeave(LayerManager* layers, QLManager*, PWManager*, D3DContext*) {
  layers->DeleteGroup(layers, "TeamLogo");
  g_CurrentScene = TitleEnter;
  return kSceneGoOn;
}
