// The interpreter record, its exports, the run states and the frame.
#include <stdlib.h>
#include <string.h>

#include "Quillet.h"
#include "scripter_internal.h"

namespace scripter {
namespace {

int OpenScript(Scripter* s, const char* path) { return PushScript(s, path); }

void SetScriptState(Scripter* s, BYTE state) {
  if (s->depth == 0) return;
  // A transition that a screen effect has just started is installed by the next step; a
  // resume in between must not overwrite it, or the cover would never be drawn.
  if ((s->state & 0x0F) == kScriptTransitionStart)
    s->state = BYTE(s->state | (state & 0xF0));
  else
    s->state = BYTE((s->state & 0xF0) | state);
}

int UpdateScript(Scripter* s) {
  for (;;) {
    switch (s->state & 0x0F) {
      case kScriptStopped:
        return 0;
      case kScriptFinished:
        return 4;
      case kScriptResume:
        s->state = kScriptRunning;
        break;
      case kScriptWaiting:
        Sleep(1);
        break;
      case kScriptTransitionStart:
        s->FrameCallback = UpdateTransition;
        s->state = BYTE((s->state & 0xF0) | kScriptWaiting);
        break;
      case kScriptRunning: {
        if (s->depth == 0) {
          s->state = kScriptFinished;
          return 4;
        }
        if (s->state & kScriptSingleStep)
          s->state = BYTE((s->state & 0xF0 & ~kScriptSingleStep) | kScriptWaiting);
        char command[kCommandSize];
        if (ReadCommand(s, command) < 0) {
          if (s->depth == 0) {
            s->state = kScriptFinished;
            return 4;
          }
          break;  // an inner file ended: wait, then read on in the outer one
        }
        ScriptToken token;
        memset(&token, 0, sizeof token);
        if (ParseCommand(&token, command, s)) ExecuteCommand(s, &token);
        if (s->state & kScriptRunOn) {
          s->state = BYTE(s->state & ~kScriptRunOn);
          continue;
        }
        break;
      }
      default:  // idle values
        break;
    }
    break;
  }
  s->FrameCallback(s);
  return s->state;
}

void SetScreenSize(Scripter* s, int width, int height) { SetTransitionScreen(width, height); }

void GetScriptState(Scripter* s, char* out) {
  if (out) *out = char(s->state);
}

}  // namespace

int DrawScriptScreen(Scripter* s) {
  if (s->layers) s->layers->DrawLayers(s->layers);
  if (s->messages) s->messages->DrawWindows(s->messages);
  return 1;
}

}  // namespace scripter

using namespace scripter;

Scripter* CreateScripter(LayerManager* layers, QLManager* messages, PWManager* choices,
                         IDirectSound8* sound) {
  if (!sound) return nullptr;
  auto* p = static_cast<ScripterImpl*>(calloc(1, sizeof(ScripterImpl)));
  if (!p) return nullptr;
  Scripter* s = &p->pub;
  s->OpenScript = OpenScript;
  s->SetScriptState = SetScriptState;
  s->UpdateScript = UpdateScript;
  s->SetScreenSize = SetScreenSize;
  s->GetScriptState = GetScriptState;
  s->depth = 0;
  s->state = kScriptRunning;
  s->layers = layers;
  s->messages = messages;
  s->choices = choices;
  s->FrameCallback = DrawScriptScreen;
  SetSoundDevice(sound);
  return s;
}

void DeleteScripter(Scripter* s) {
  if (!s) return;
  ReleaseTransition();
  ReleaseBgm();
  CloseAllScripts(s);
  // The layer groups of its scripts go with it: the scene after it draws every visible group.
  RemoveMadeGroups(s);
  free(Impl(s));
}
