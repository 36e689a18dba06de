// What the game shell shares with the scenes: the scene-step protocol and the shell's globals.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <dsound.h>

#include "shell/app_settings.h"
#include "shell/d3d_context.h"

struct LayerManager;
struct QLManager;
struct PWManager;

// One frame (or one transition) of a scene. Results: 1 go on, 0 end the program, -1 Present
// failed (the device is lost: the main loop resets it and calls the same step again).
typedef int (*SceneFunc)(LayerManager* layers, QLManager* messages, PWManager* choices,
                         D3DContext* context);
enum : int { kSceneLost = -1, kSceneEnd = 0, kSceneGoOn = 1 };

// The program's exit code: 0 for a normal end (Escape, "end", the window closed), 1 for an
// end forced by a failure (no window, no device, the title's models or the script list
// missing), so that a launcher or a script sees that the game did not run. A step that ends
// the program on a failure sets it before it returns kSceneEnd.
enum : int { kExitNormal = 0, kExitFailure = 1 };
extern int g_ExitCode;

extern InitAppSettings* g_AppSettings;       // the settings, read once
extern SceneFunc g_CurrentScene;             // the step the main loop calls
extern IDirect3DDevice9* g_RenderDevice;     // the context's device, for the texture loader
extern IDirectSound8* g_SoundDevice;         // from InitDS
extern IDirectSoundBuffer* g_PrimarySoundBuffer;  // from InitDS, only given back to FinDS
extern IDirectSoundBuffer8* g_TitleMusic;    // the title music; released at shutdown

// The window (app_window.cpp).
bool CreateAppWindow(HINSTANCE instance, HWND* out, int cmdShow, const InitAppSettings* settings);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The three layer-library managers (layer_managers.cpp).
void CreateManagers(LayerManager** layers, QLManager** messages, PWManager** choices,
                    D3DContext context, HWND window);
void DeleteManagers(LayerManager* layers, QLManager* messages, PWManager* choices, HWND window);

// Scene steps the entry calls itself (scene_flow_logo.cpp, scene_flow_stage.cpp).
int TeamLogoEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
                  D3DContext* context);
int StageLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);
