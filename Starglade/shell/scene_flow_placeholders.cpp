// PLACEHOLDERS until the title and result scenes land; each of them replaces its function
// here (and then this file goes):
// - TitleEnter goes on to the first adventure, as the title's "start" does.
// - ResultEnter goes back to the title with the script list reset, as the result scene's end
//   does.
#include "shell/scene_flow.h"

int TitleEnter(LayerManager*, QLManager*, PWManager*, D3DContext*) {
  g_CurrentScene = AdvEnter;
  return kSceneGoOn;
}

int ResultEnter(LayerManager*, QLManager*, PWManager*, D3DContext*) {
  ResetScriptProgress();
  g_CurrentScene = TitleEnter;
  return kSceneGoOn;
}
