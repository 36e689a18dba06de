// The stage intro and the game-over dive (first draft of the declarations; the cut-scenes
// implement them).
#pragma once

#include <d3d9.h>

void StageIntroEvent_Update(IDirect3DDevice9* device);
void StageIntroOrbitEvent_Update(IDirect3DDevice9* device);
void GameOverEvent_Update(IDirect3DDevice9* device);
