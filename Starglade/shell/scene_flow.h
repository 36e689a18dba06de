// The scene graph: the shared scene values, the logo and adventure scenes, the stage glue
// and the "DATA/script.list" protocol that carries a play-through from scene to scene.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdio>

#include "shell/shell.h"

struct Scripter;

// Shared scene values.
extern DWORD g_SceneStartTime;
extern DWORD g_SceneTime;
extern D3DCOLOR g_FadeColor;
extern int g_ScenePhase;

// Script progress.
constexpr int kScriptLineSize = 64;
extern Scripter* g_ScripterInstance;
extern FILE* g_ScriptListFile;
extern char g_ScriptLine[kScriptLineSize];
extern BYTE g_ScriptLineIndex;
extern BYTE g_ScriptFollowMode;
extern BYTE g_ResultDialogueLatch;
extern IDirect3DTexture9* g_AdvOverlayTexture;

// Scene steps.
int TeamLogoEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
                  D3DContext* context);
int TeamLogoRun(LayerManager* layers, QLManager* messages, PWManager* choices,
                D3DContext* context);
int TeamLogoLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
                  D3DContext* context);
int AdvEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
             D3DContext* context);
int AdvRun(LayerManager* layers, QLManager* messages, PWManager* choices, D3DContext* context);
int StageEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);
int StageRun(LayerManager* layers, QLManager* messages, PWManager* choices,
             D3DContext* context);
// StageLeave: core/core.h.
int TitleEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context);
int ResultEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
                D3DContext* context);

// The script list.
bool ReadScriptListLine(BYTE n);
// Cuts a line as read into the path and the follow mode (the list's line rules). lastLine:
// the read met the end of the file, so a line without a newline keeps its last character.
void CutScriptListLine(char* line, BYTE* mode, bool lastLine);
void ResetScriptProgress();
// At shutdown: closes the script list and deletes the interpreter with the scripts it still
// has open, while the devices they use still live.
void EndScriptProgress();
void SkipAndOpenScript(BYTE n);
void SetScripterState(BYTE state);

// Dialogue steppers (RunStageDialogue: core/core.h).
int RunResultDialogue();
