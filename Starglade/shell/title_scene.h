// The title scene: swaying letters, the "start" / "option" / "end" menu, looping music and the
// 3D backdrop (sky dome, the aircraft with its outline and propeller, drifting clouds); a
// decision fades to white while the aircraft flies off, then the first adventure follows.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "shell/shell.h"
#include "toolkit/camera.h"
#include "toolkit/task_list.h"
#include "toolkit/xmesh.h"

// Sway offsets of the letters and their steps. The result scene reuses the steps for its
// own animations.
extern float g_SwayX;
extern float g_SwayY;
extern float g_SwayStepX;
extern float g_SwayStepY;

// The sky dome of the backdrop.
extern CObject3D g_TitleSky;
// The frustum the clouds are tested against: built from the title camera, since the shared
// one holds zeros before the first stage and the last stage's view after it.
extern ViewFrustum g_TitleFrustum;

int TitleEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);
int TitleRun(LayerManager* layers, QLManager* messages, PWManager* choices, D3DContext* context);
int TitleFadeOut(LayerManager* layers, QLManager* messages, PWManager* choices,
                 D3DContext* context);
// Tears the title down and stores AdvEnter; 1 (a caller that ends the program returns 0).
int TitleLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);

void ResetTitleSway();
// One sway step and the seven letter positions.
void AnimateTitleLetters(LayerManager* layers);
// Builds the white fade layer over the title; 1.
int StartFade(LayerManager* layers, IDirect3DDevice9* device);

// Puts right the device state a stage leaves behind (fog, point sprites, blending, the
// letterbox viewport, the bound texture) before a shell scene builds its own.
void RestoreShellDeviceState(D3DContext* context);

// Lets go of the texture, vertex and index buffers the scene's drawing left bound, before
// the scene frees them.
void UnbindSceneResources(IDirect3DDevice9* device);

// The backdrop: 1, or 0 when a mesh is missing (after its box; the scene then ends).
int InitTitleBackdrop(IDirect3DDevice9* device);
int DrawTitleBackdrop(IDirect3DDevice9* device, float bob);
int DrawTitleBackdropFlyAway(IDirect3DDevice9* device, float bob);
// Frees what InitTitleBackdrop made; safe after a partial or failed load, and twice.
void ReleaseTitleBackdrop();
int TitleCloud_Step(TaskNode* node);
