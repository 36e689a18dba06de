// What every layer of the game above the toolkit shares: the scene-step protocol, the devices
// the entry makes, and the steps of the scene flow that stage play hands over to.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <dsound.h>

#include "core/d3d_context.h"

struct LayerManager;
struct QLManager;
struct PWManager;

// One frame (or one transition) of a scene. Results: 1 go on, 0 end the program, -1 Present
// failed (the device is lost: the main loop resets it and calls the same step again).
typedef int (*SceneFunc)(LayerManager* layers, QLManager* messages, PWManager* choices,
                         D3DContext* context);
enum : int { kSceneLost = -1, kSceneEnd = 0, kSceneGoOn = 1 };

extern SceneFunc g_CurrentScene;             // the step the main loop calls
extern IDirect3DDevice9* g_RenderDevice;     // the context's device, for the texture loader
extern IDirectSound8* g_SoundDevice;         // from InitDS

// Defined by the scene flow (shell/scene_flow_stage.cpp, shell/scene_flow_list.cpp): the step
// that leaves a stage, which the entry also calls at shutdown, and the mid-stage dialogue's
// stepper (the phase the stage goes on with).
int StageLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);
int RunStageDialogue();
