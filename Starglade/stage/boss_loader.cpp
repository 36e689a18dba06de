// The boss of the stage: LoadStageBoss creates it when the course reaches its boss phase, and
// ReleaseStageBosses frees the boss records with the stage.
//
// The first stage has the scrap machine, the second the sea creature, the third the airship.
// A boss that cannot be built from its folder clears the stage at once (state 3, no hook),
// so that the course still goes on through the "clear" image and the closing overlay to the
// next adventure.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "stage/boss1.h"
#include "stage/boss2.h"
#include "stage/boss3.h"
#include "stage/craft.h"
#include "stage/stage_types.h"
#include "toolkit/folders.h"

ScrapRecord* g_Boss1Record = nullptr;
Boss2Record* g_Boss2Record = nullptr;
BigFlyRecord* g_Boss3Record = nullptr;

namespace {

int g_NoBoss;  // what currentBoss points at when the stage has no boss to fight

void ClearWithoutBoss() {
  g_StageState.currentBoss = &g_NoBoss;
  g_StageState.updateHook = nullptr;
  g_StageState.drawHook = nullptr;
  g_StageState.phase = kPhaseFlight;
  g_StageState.frameCount = 0;
  g_StageState.state = kStageCleared;
}

}  // namespace

void LoadStageBoss(IDirect3DDevice9* device) {
  const std::string home = WorkingDirectory();

  if (g_StageIndex == 0) {
    const std::string folder = home + "/DATA/MDF/BOSS1";
    bool created = false;
    if (SetCurrentDirectoryA(folder.c_str())) {
      created = CreateScrap(&g_Boss1Record, &g_Player, device) != 0;
      SetCurrentDirectoryA(home.c_str());
    } else {
      fprintf(stderr, "%s: no boss folder\n", folder.c_str());
    }
    if (created) {
      g_StageState.updateHook = ScrapIntroEvent_Update;
      return;
    }
  }
  if (g_StageIndex == 1) {
    const std::string folder = home + "/DATA/MDF/BOSS2";
    Boss2Record* r = new (std::nothrow) Boss2Record();
    bool created = false;
    if (r && SetCurrentDirectoryA(folder.c_str())) {
      r->load = LoadBoss2;
      r->load(r, device, &g_Player);
      SetCurrentDirectoryA(home.c_str());
      created = Boss2Loaded(r) != 0;
    } else if (r) {
      fprintf(stderr, "%s: no boss folder\n", folder.c_str());
    }
    if (created) {
      g_Boss2Record = r;
      g_StageState.updateHook = Boss2RiseEvent_Update;
      g_StageState.drawHook = Boss2Event_Draw;
      g_StageState.currentBoss = r;
      return;
    }
    ReleaseBoss2(r);
  }
  if (g_StageIndex == 2) {
    const std::string folder = home + "/DATA/MDF/飛空挺";
    BigFlyRecord* r = new (std::nothrow) BigFlyRecord();
    bool created = false;
    if (r && SetCurrentDirectoryA(folder.c_str())) {
      created = CreateBigFly(r, device, &g_StageMeshes[7]) != 0;
      SetCurrentDirectoryA(home.c_str());
    } else if (r) {
      fprintf(stderr, "%s: no boss folder\n", folder.c_str());
    }
    if (created) {
      g_Boss3Record = r;
      g_StageState.currentBoss = r;
      g_StageState.phase = kPhaseFlight;
      g_StageState.state = kStageBossFight;
      return;
    }
    ReleaseBigFly(r);
  }
  ClearWithoutBoss();
}

void ReleaseStageBosses() {
  if (g_Boss2Record) {
    g_Boss2Record->release(g_Boss2Record);
    g_Boss2Record = nullptr;
  }
  if (g_Boss1Record) {
    ReleaseScrap(g_Boss1Record);
    g_Boss1Record = nullptr;
  }
  if (g_Boss3Record) {
    ReleaseBigFly(g_Boss3Record);
    g_Boss3Record = nullptr;
  }
}
