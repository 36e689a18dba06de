// Sound helpers of the stage pieces: one-shot plays on a stage slot or an object's own copy,
// positional volume, and the keeper of the copies that enemy records make.
#pragma once

#include <windows.h>
#include <d3dx9.h>
#include <dsound.h>

// Play(0, 0, 0) once; a NULL buffer (no device, missing file) is a silent no-op.
void PlayOnce(IDirectSoundBuffer8* buffer);
// GetDistanceVolume of position, SetVolume, then PlayOnce.
void PlayAt(IDirectSoundBuffer8* buffer, const D3DXVECTOR3& position);
// Stage sound slot n (NULL when out of range or not loaded).
IDirectSoundBuffer8* StageSound(int slot);
// Stops stage sound slot n; a slot out of range or not loaded is a no-op.
void StopSound(int slot);

// A copy of stage sound slot n for an object of its own (NULL without a device or sound). The
// object hands it to KeepStageSoundCopy when it goes, so that a death sound plays on.
IDirectSoundBuffer8* DuplicateStageSound(int slot);
