// The stage HUD, drawn with the stage's sprite between its Begin and End.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "stage/enemy.h"
#include "stage/stage_types.h"
#include "toolkit/texture_manager.h"

// What the HUD reads of the craft, the missiles and the enemy list.
struct HudView {
  int energy;
  int boostGauge;
  float yawRate;
  float pitchRate;
  BOOL boosting;
  int missilesInFlight;
  const EnemyNode* firstEnemy;
  // Draws the missiles' lock-on markers (may be NULL).
  void (*drawLockMarkers)(ID3DXSprite* sprite);
};

void DrawStageHud(ID3DXSprite* sprite, Texture_Manager* store, HudState* hud, StageState* s,
                  const HudView& view);
