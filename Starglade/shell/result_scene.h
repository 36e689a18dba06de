// The result scene: a reward script chosen by the final score, result music, and between the
// script's stops the animations of three models (the drop, the spin-in, the pulses, the
// reward). F leaves at once; the end leads back to the title with the script list reset.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "shell/shell.h"
#include "toolkit/task_list.h"
#include "toolkit/xmesh.h"

// One frame of the result scene: 1 stay, 2 go to the next step, 4 leave the scene.
typedef int (*ResultStepFunc)(IDirect3DDevice9* device, CObject3D* models);
enum : int { kResultStay = 1, kResultNext = 2, kResultLeave = 4 };

extern CObject3D* g_ResultModels;  // three: "f", "z2", the reward
extern ResultStepFunc g_ResultStep;
extern BYTE g_ResultStepCounter;   // 0..5: the position in the step chain
extern BYTE g_ResultPulseCount;

// The reward (0, 1 or 2) for a final score: below 5200, below 8500, 8500 and more.
int RewardForScore(int score);

int ResultEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
                D3DContext* context);
int ResultRun(LayerManager* layers, QLManager* messages, PWManager* choices,
              D3DContext* context);
int ResultLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
                D3DContext* context);

bool InitResultScene(IDirect3DDevice9* device, CObject3D** models, ResultStepFunc* step);
bool ReleaseResultScene(CObject3D* models);
void NextResultStep(ResultStepFunc* step);
// Plays result sound slot n (the stage's g_SoundSlots) with flags, when it is loaded.
void PlayResultSound(int slot, DWORD flags);

int ResultStep_Script(IDirect3DDevice9* device, CObject3D* models);
int ResultStep_Drop(IDirect3DDevice9* device, CObject3D* models);
int ResultStep_SpinIn(IDirect3DDevice9* device, CObject3D* models);
int ResultStep_Pulse(IDirect3DDevice9* device, CObject3D* models);
int ResultStep_Reward(IDirect3DDevice9* device, CObject3D* models);

int DrawResultScene(IDirect3DDevice9* device, CObject3D* models);
int ResultGlow_Step(TaskNode* node);
