// Sound helpers of the stage pieces.
#include "stage/stage_sound.h"

#include <Tonewell.h>

#include "core/core.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

// Starts, stops and copies DirectSound buffers. Calls by slot go through StageSound, whose NULL
// for a bad or empty slot ends them quietly.
void PlayOnce(IDirectSoundBuffer8* buffer) {
  if (buffer) buffer->Play(0, 0, 0);
}

void PlayAt(IDirectSoundBuffer8* buffer, const D3DXVECTOR3& position) {
  if (!buffer) return;
  LONG volume = 0;
  // The volume is set before Play, so the sound is at its distance's level from the first sample.
  GetDistanceVolume(&position, &volume);
  buffer->SetVolume(volume);
  buffer->Play(0, 0, 0);
}

IDirectSoundBuffer8* StageSound(int slot) {
  // Valid slots are 0 to 19, more than the 16 named files.
  if (slot < 0 || slot >= kSoundSlotCount) return nullptr;
  return g_SoundSlots[slot];
}

void StopSound(int slot) {
  if (IDirectSoundBuffer8* b = StageSound(slot)) b->Stop();
}

IDirectSoundBuffer8* DuplicateStageSound(int slot) {
  IDirectSoundBuffer8* source = StageSound(slot);
  if (!source || !g_SoundDevice) return nullptr;
  IDirectSoundBuffer8* copy = nullptr;
  if (!CreateDuplicateBuffer(g_SoundDevice, source, &copy)) return nullptr;
  return copy;
}

