// What the game shell shares with the scenes: the shell's globals, the window, the managers
// and the entry's own scene steps. The scene-step protocol and the devices are core/core.h.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <dsound.h>

#include "core/app_settings.h"
#include "core/core.h"

// The program's exit code: 0 for a normal end (Escape, "end", the window closed), 1 for an
// end forced by a failure (no window, no device, the title's models or the script list
// missing), so that a launcher or a script sees that the game did not run. A step that ends
// the program on a failure sets it before it returns kSceneEnd.
enum : int { kExitNormal = 0, kExitFailure = 1 };
extern int g_ExitCode;

extern InitAppSettings* g_AppSettings;       // the settings, read once
extern IDirectSoundBuffer* g_PrimarySoundBuffer;  // from InitDS, only given back to FinDS
extern IDirectSoundBuffer8* g_TitleMusic;    // the title music; released at shutdown

// The window (app_window.cpp).
bool CreateAppWindow(HINSTANCE instance, HWND* out, int cmdShow, const InitAppSettings* settings);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The three layer-library managers (layer_managers.cpp).
void CreateManagers(LayerManager** layers, QLManager** messages, PWManager** choices,
                    D3DContext context, HWND window);
void DeleteManagers(LayerManager* layers, QLManager* messages, PWManager* choices, HWND window);

// Scene steps the entry calls itself (scene_flow_logo.cpp; StageLeave is in core/core.h).
int TeamLogoEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
                  D3DContext* context);
