// The boss of the stage.
//
// PLACEHOLDER until the bosses land: LoadStageBoss creates no boss. It stands in for the
// whole boss phase by clearing the stage at once (state 3 with no hook), so that the course
// goes on through the "clear" image and the closing overlay to the next adventure.
// ReleaseStageBosses has no boss records to free. The bosses replace this file with the real
// LoadStageBoss (the boss folders under DATA/MDF, CreateScrap / LoadBoss2 / CreateBigFly) and
// the release of g_Boss1Record, g_Boss2Record and g_Boss3Record.
#include "stage/stage_types.h"

namespace {
int g_PlaceholderBoss;  // what currentBoss points at while no real boss exists
}  // namespace

void LoadStageBoss(IDirect3DDevice9*) {
  g_StageState.currentBoss = &g_PlaceholderBoss;
  g_StageState.updateHook = nullptr;
  g_StageState.drawHook = nullptr;
  g_StageState.phase = kPhaseFlight;
  g_StageState.frameCount = 0;
  g_StageState.state = kStageCleared;
}

void ReleaseStageBosses() {}
