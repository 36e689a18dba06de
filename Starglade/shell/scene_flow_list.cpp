// The shared scene values and the "DATA/script.list" protocol: reading an entry, cutting its follow digit, and the steps
// that advance the list (the stage's mid-stage dialogue, the result scene's reward script).
#include <windows.h>
#include <mmsystem.h>

#include <Scripter.h>

#include <cstring>

#include "core/joystick.h"
#include "shell/scene_flow.h"

// The shared scene values.
DWORD g_SceneStartTime = 0;
DWORD g_SceneTime = 0;
D3DCOLOR g_FadeColor = 0xFF000000;
int g_ScenePhase = -1;

Scripter* g_ScripterInstance = nullptr;
FILE* g_ScriptListFile = nullptr;
char g_ScriptLine[kScriptLineSize];
BYTE g_ScriptLineIndex = 0;
BYTE g_ScriptFollowMode = 0;
BYTE g_ResultDialogueLatch = 0;

void CutScriptListLine(char* line, BYTE* mode, bool lastLine) {
  size_t len = strlen(line);
  // The last character is the line end and goes. Only a last line that ends without a
  // newline keeps it; a full buffer of a longer line loses its last character like any
  // other entry. A carriage return before the newline (a list saved with CRLF ends) goes too.
  if (len > 0 && (line[len - 1] == '\n' || !lastLine)) line[--len] = '\0';
  while (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
  // A separator and one digit at the end give the follow mode.
  if (len >= 2 && line[len - 1] >= '0' && line[len - 1] <= '9') {
    *mode = static_cast<BYTE>(line[len - 1] - '0');
    line[len - 2] = '\0';
    return;
  }
  *mode = 0;
}

bool ReadScriptListLine(BYTE n) {
  if (!g_ScriptListFile) return true;
  // A read past the last line leaves the buffer as it was: the last line again.
  // An empty file leaves the buffer as it was, cut already.
  bool lastLine = true;
  for (int i = 0; i <= n; ++i) {
    if (!fgets(g_ScriptLine, kScriptLineSize, g_ScriptListFile)) break;
    // A line without a newline is the file's last line when the file ends after it; a
    // full buffer followed by more characters is the first part of a longer line.
    lastLine = feof(g_ScriptListFile) != 0;
    if (!lastLine && !strchr(g_ScriptLine, '\n')) {
      int c = fgetc(g_ScriptListFile);
      if (c == EOF)
        lastLine = true;
      else
        ungetc(c, g_ScriptListFile);
    }
  }
  fseek(g_ScriptListFile, 0, SEEK_SET);
  CutScriptListLine(g_ScriptLine, &g_ScriptFollowMode, lastLine);
  return true;
}

void ResetScriptProgress() {
  g_ScriptLineIndex = 0;
  g_ScriptFollowMode = 0;
}

void EndScriptProgress() {
  if (g_ScriptListFile) fclose(g_ScriptListFile);
  g_ScriptListFile = nullptr;
  DeleteScripter(g_ScripterInstance);
  g_ScripterInstance = nullptr;
}

void SkipAndOpenScript(BYTE n) {
  g_ScriptLineIndex = static_cast<BYTE>(g_ScriptLineIndex + n);
  ReadScriptListLine(g_ScriptLineIndex);
  g_ScriptLineIndex = static_cast<BYTE>(g_ScriptLineIndex + 1);
  if (g_ScripterInstance) g_ScripterInstance->OpenScript(g_ScripterInstance, g_ScriptLine);
}

void SetScripterState(BYTE state) {
  if (g_ScripterInstance) g_ScripterInstance->SetScriptState(g_ScripterInstance, state);
}

int RunStageDialogue() {
  Scripter* s = g_ScripterInstance;
  if (g_ScenePhase == 0) {
    ReadScriptListLine(g_ScriptLineIndex);
    g_ScriptLineIndex = static_cast<BYTE>(g_ScriptLineIndex + 1);
    if (s) s->OpenScript(s, g_ScriptLine);
    g_ScenePhase = 1;
    g_SceneStartTime = g_SceneTime = timeGetTime();
    SetScripterState(kScriptRunning);
    return 1;
  }
  // Without an interpreter the dialogue has nothing to show and ends at once.
  int r = s ? s->UpdateScript(s) : kScriptFinished;
  if (r == kScriptFinished) {
    g_ScenePhase = 0;
    g_SceneStartTime = g_SceneTime = 0;
    return 2;
  }
  if (g_SceneTime - g_SceneStartTime >= 3000) {
    g_SceneStartTime = g_SceneTime = timeGetTime();
    SetScripterState(kScriptRunning);
    return 1;
  }
  g_SceneTime = timeGetTime();
  return 1;
}

int RunResultDialogue() {
  Scripter* s = g_ScripterInstance;
  int r = s ? s->UpdateScript(s) : kScriptFinished;
  if (r == kScriptFinished || r == kScriptStopped) {
    g_ScenePhase = 0;
    g_SceneStartTime = g_SceneTime = 0;
    return r == kScriptFinished ? 0 : 2;
  }
  JoyFlags joy = g_JoyInput.GetJoyState();
  if ((GetAsyncKeyState(VK_RETURN) || (joy & 0x10)) && g_ResultDialogueLatch != 1) {
    SetScripterState(kScriptRunning);
    g_ResultDialogueLatch = 1;
  } else {
    g_ResultDialogueLatch = 0;
  }
  return 1;
}
