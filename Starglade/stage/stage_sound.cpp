// Sound helpers of the stage pieces.
#include "stage/stage_sound.h"

#include <vector>

#include <Tonewell.h>

#include "shell/shell.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

namespace {
std::vector<IDirectSoundBuffer8*> g_RetiredCopies;
}

void PlayOnce(IDirectSoundBuffer8* buffer) {
  if (buffer) buffer->Play(0, 0, 0);
}

void PlayAt(IDirectSoundBuffer8* buffer, const D3DXVECTOR3& position) {
  if (!buffer) return;
  LONG volume = 0;
  GetDistanceVolume(&position, &volume);
  buffer->SetVolume(volume);
  buffer->Play(0, 0, 0);
}

IDirectSoundBuffer8* StageSound(int slot) {
  if (slot < 0 || slot >= kSoundSlotCount) return nullptr;
  return g_SoundSlots[slot];
}

IDirectSoundBuffer8* DuplicateStageSound(int slot) {
  IDirectSoundBuffer8* source = StageSound(slot);
  if (!source || !g_SoundDevice) return nullptr;
  IDirectSoundBuffer8* copy = nullptr;
  if (!CreateDuplicateBuffer(g_SoundDevice, source, &copy)) return nullptr;
  return copy;
}

void RetireSoundCopy(IDirectSoundBuffer8* copy) {
  if (copy) g_RetiredCopies.push_back(copy);
}

void ReapSoundCopies() {
  size_t kept = 0;
  for (IDirectSoundBuffer8* copy : g_RetiredCopies) {
    DWORD status = 0;
    if (SUCCEEDED(copy->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) {
      g_RetiredCopies[kept++] = copy;
    } else {
      copy->Release();
    }
  }
  g_RetiredCopies.resize(kept);
}

void ReleaseSoundCopies() {
  for (IDirectSoundBuffer8* copy : g_RetiredCopies) copy->Release();
  g_RetiredCopies.clear();
}

int RetiredSoundCopies() { return static_cast<int>(g_RetiredCopies.size()); }
