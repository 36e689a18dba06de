// The background music: one stream, library-wide, through Tonewell's streaming exports.
#include <string.h>

#include "Tonewell.h"
#include "scripter_internal.h"

namespace scripter {
namespace {

IDirectSound8* g_sound = nullptr;
StreamData g_bgm;

bool Playing(IDirectSoundBuffer8* b) {
  DWORD status = 0;
  return SUCCEEDED(b->GetStatus(&status)) && status != 0;
}

void EndMusic() {
  if (Playing(g_bgm.buffer)) g_bgm.buffer->Stop();
  ReleaseStreamData(&g_bgm);
  memset(&g_bgm, 0, sizeof g_bgm);
}

void PlayBgm(const char* path) {
  if (g_bgm.buffer) EndMusic();
  if (!CreateStreamSoundBuffer(g_sound, &g_bgm, path)) return;  // Tonewell has said why
  if (!CreateWriteFuncThread(&g_bgm)) {
    // Without its writer the buffer would repeat its first two seconds: no music.
    ReleaseStreamData(&g_bgm);
    memset(&g_bgm, 0, sizeof g_bgm);
    return;
  }
  g_bgm.buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void StopBgm() {
  if (g_bgm.buffer && Playing(g_bgm.buffer)) EndMusic();
}

}  // namespace

void SetSoundDevice(IDirectSound8* sound) { g_sound = sound; }

void ReleaseBgm() {
  if (g_bgm.buffer) EndMusic();
}

int BgmCommand(Scripter* s, ScriptToken* token) {
  if (token->name[1] != 'p') {
    StopBgm();
    return 1;
  }
  char path[kBgmSize];
  if (!GetArgument(token->args, 1, path, sizeof path)) {
    Warn(s, "music file name longer than %d characters: not played", kBgmSize - 1);
    return 1;
  }
  PlayBgm(path);
  return 1;
}

}  // namespace scripter
