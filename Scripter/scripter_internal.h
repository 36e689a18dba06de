// Inside the interpreter: the line reader and tokenizer, the commands, the transitions.
#pragma once

#include <stddef.h>

#include "Scripter.h"
#include "Lamintra.h"

namespace scripter {

constexpr const char* kDllCaption = "Scripter.dll";
constexpr const char* kCaption = "Scripter";

// Buffer sizes, terminator included.
constexpr int kCommandSize = 512;  // one line, newline included
constexpr int kNameSize = 16;      // command name
constexpr int kArgsSize = 512;     // argument text
constexpr int kNumberSize = 8;     // a number argument
constexpr int kNameArgSize = 128;  // layer, element names and paths
constexpr int kTextSize = 512;     // message texts
constexpr int kFontSize = 64;      // font face names
constexpr int kBgmSize = 256;      // music file names
constexpr int kEffectArgSize = 128;
constexpr int kNoteSize = 260;     // the path kept for messages

struct ScriptToken {
  char name[kNameSize];
  char args[kArgsSize];
};

// A layer group that a script made, known by its record and its name.
struct MadeGroup {
  LayerGroup* group;
  char name[kLayerGroupNameSize];
};

// What the reader found wrong in one open file. The first few problems are told as they come
// (Warn); at the end of the file one line sums up what kept it from working as a script.
struct FileTally {
  unsigned commands;       // lines that named a command
  unsigned unknown;        // well-formed lines that named none
  unsigned firstUnknown;   // the line number of the first of them
  unsigned warnings;       // problems told or counted by Warn
  bool cut;                // the file ends inside a line
};
constexpr unsigned kWarningsShown = 5;  // per file; the rest are counted in the summing-up

// The record as the library allocates it: the public part first, then what the reader
// keeps about each open file for its messages, and the layer groups the scripts made.
struct ScripterImpl {
  Scripter pub;
  char paths[kScriptStackDepth][kNoteSize];
  unsigned lines[kScriptStackDepth];  // lines read so far from each file
  FileTally tally[kScriptStackDepth];  // what went wrong in each file, told at its end
  MadeGroup* made;  // in the order made; malloc'd
  int madeCount, madeCapacity;
};
inline ScripterImpl* Impl(Scripter* s) { return reinterpret_cast<ScripterImpl*>(s); }

// One stderr line about the line being carried out: "[Scripter] path:line: text".
void Warn(Scripter* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Box(const char* text, const char* caption);
// Counts a well-formed line of the file being read that names no command (it is ignored).
void NoteUnknownCommand(Scripter* s);
// Counts a line that names a command.
void NoteCommand(Scripter* s);

// ---- the file stack and the reader (reader.cpp)
int PushScript(Scripter* s, const char* path);
// 1 with the next command line in command (newline-terminated, at most 511 characters);
// -1 when the file being read has ended (popped, whole state byte 2).
int ReadCommand(Scripter* s, char* command);
// Fills token (zeroed by the caller) from the line and applies its marks to the state byte:
// 1. A line outside the format (no '[', a quote that does not close) changes nothing and
// gives 0 after one stderr line.
int ParseCommand(ScriptToken* token, const char* command, Scripter* s);
// Copies argument n (from 1) into out[size]: 1; 0 for n = 0, or when the argument does not
// fit (out then holds its first size-1 bytes, cut at a character boundary).
int GetArgument(const char* text, int n, char* out, size_t size);
int IsLeadByte(BYTE b);
// A number argument by the C library's decimal rule (sign, digits, up to the first other
// character; 0 when there are none), held to the range of an int.
int ToNumber(const char* text);
void CloseScript(Scripter* s);
void CloseAllScripts(Scripter* s);

// ---- the layer groups the scripts made (commands.cpp)
// Takes away every group the scripts made that is still in the layer manager: deleted when
// it is the first of its name (the one a delete by name reaches), hidden otherwise.
void RemoveMadeGroups(Scripter* s);

// ---- the frame (scripter.cpp)
int DrawScriptScreen(Scripter* s);

// ---- commands (commands.cpp, bgm.cpp)
int ExecuteCommand(Scripter* s, ScriptToken* token);
int BgmCommand(Scripter* s, ScriptToken* token);
void SetSoundDevice(IDirectSound8* sound);
void ReleaseBgm();

// ---- transitions (transition.cpp)
typedef int (*TransitionStepFn)(LayerManager* layers);
int EffectCommand(Scripter* s, ScriptToken* token);
int UpdateTransition(Scripter* s);
void ReleaseTransition();
void SetTransitionScreen(int width, int height);
int FadeCoverStep(LayerManager* layers);
int FadeUncoverStep(LayerManager* layers);
int MaskWipeUpCoverStep(LayerManager* layers);
int MaskWipeDownCoverStep(LayerManager* layers);
int MaskWipeUpUncoverStep(LayerManager* layers);
int MaskWipeDownUncoverStep(LayerManager* layers);
TransitionStepFn CurrentStep();  // NULL without a transition

}  // namespace scripter
