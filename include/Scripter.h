// Scripter: the script interpreter of the adventure scenes. The game creates one record with
// CreateScripter, opens a script through OpenScript, sets it running with SetScriptState(3)
// and calls UpdateScript once per rendered frame. Every slot takes the record first; the
// order of the fields is part of the interface between the game and the library.
#pragma once

#include <stdio.h>

#include "windows.h"
#include "dsound.h"

struct LayerManager;
struct QLManager;
struct PWManager;

// Run states: the low four bits of the state byte.
enum : BYTE {
  kScriptStopped = 0,
  kScriptResume = 1,
  kScriptWaiting = 2,
  kScriptRunning = 3,
  kScriptFinished = 4,
  kScriptTransitionStart = 6,
};
// Flags: the high four bits of the state byte.
enum : BYTE {
  kScriptRunOn = 0x10,       // the line just run carried the run-on mark '|'
  kScriptCovered = 0x20,     // a screen effect covered the screen; the next one uncovers
  kScriptSingleStep = 0x40,  // run one line, then wait (only from SetScriptState)
};

enum : int { kScriptStackDepth = 4 };  // script files open at once

struct Scripter {
  // Opens the file (text mode) and pushes it on the file stack: 1; 0 after a message box
  // when it cannot be opened or the stack is full. The state byte is not changed.
  int (*OpenScript)(Scripter* self, const char* path);
  // With a file open: state byte = (flags) | state. While a transition is being installed
  // (run state 6) only the flags of the argument are taken.
  void (*SetScriptState)(Scripter* self, BYTE state);
  // One frame: 0 stopped, 4 finished, otherwise the state byte after the frame's drawing.
  int (*UpdateScript)(Scripter* self);
  // The screen area that transitions cover.
  void (*SetScreenSize)(Scripter* self, int width, int height);
  // Copies the state byte (flags included) to *out.
  void (*GetScriptState)(Scripter* self, char* out);

  FILE* files[kScriptStackDepth];  // entry depth-1 is being read; entries at depth are NULL
  BYTE depth;                      // open files, 0..4
  BYTE state;                      // run state and flags
  LayerManager* layers;            // lent by the game
  QLManager* messages;             // lent by the game
  PWManager* choices;              // lent by the game
  // The frame's drawing: the layers and message windows, or the layers and a transition.
  int (*FrameCallback)(Scripter* self);
};

WIN_EXTERN_C_BEGIN
// A new interpreter (running, no file open); NULL without a sound device or memory.
Scripter* CreateScripter(LayerManager* layers, QLManager* messages, PWManager* choices,
                         IDirectSound8* sound);
// Closes every open script, releases the transition and the music, frees the record.
void DeleteScripter(Scripter* scripter);
WIN_EXTERN_C_END
