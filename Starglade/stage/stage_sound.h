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

// Copies of stage sounds made for enemy records. A copy is kept alive past its record while it
// still plays (a death sound goes on after the node is gone): the record hands it back with
// RetireSoundCopy, stopped copies are released by ReapSoundCopies (each enemy pass), and
// ReleaseSoundCopies releases every copy still held (the enemy list's destruction).
IDirectSoundBuffer8* DuplicateStageSound(int slot);
void RetireSoundCopy(IDirectSoundBuffer8* copy);
void ReapSoundCopies();
void ReleaseSoundCopies();
int RetiredSoundCopies();
