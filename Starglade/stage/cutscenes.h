// The stage intro (the first formation, then a 20-degree orbit about the first enemy) and the
// game-over dive. Update hooks (StageHookFunc) run by UpdateStage in place of the controls.
#pragma once

#include <d3d9.h>

// Until more than 30 fighters of kind 1 are alive: the camera on the line from the first
// ZAKO1 through the second node. Without a usable pair of nodes the camera keeps its last
// pose; with no enemy at all there is nothing to show and play begins at once.
void StageIntroEvent_Update(IDirect3DDevice9* device);
// 200 frames circling the first node, then play (updateHook NULL, cutAngle 0).
void StageIntroOrbitEvent_Update(IDirect3DDevice9* device);
// The craft rolls and turns toward the sea; a drifting explosion each time hitTimer is 1.
void GameOverEvent_Update(IDirect3DDevice9* device);
