// Tonewell: the sound library. Opens DirectSound, loads WAVE and Ogg Vorbis files into
// static buffers, duplicates buffers, and streams long files through a writer thread.
#pragma once

#include <stdio.h>

#include "windows.h"
#include "dsound.h"

struct OggStreamState;  // the decoder's state (OggVorbis.h)

// One playing stream. The caller allocates it zeroed; CreateStreamSoundBuffer fills it.
// The fields keep this order: the Ogg decoder writes into the record.
struct StreamData {
  FILE* file;                   // the open WAVE file at its next sample; the decoder's file
  IDirectSoundBuffer8* buffer;  // two halves of halfSize bytes
  HANDLE events[3];             // cursor in the first half, in the second half, stopped
  HANDLE thread;                // the writer thread
  DWORD threadId;
  DWORD halfSize;               // one second of sound, in bytes
  DWORD dataSize;               // bytes in the WAVE file's "data" chunk
  DWORD readPos;                // bytes read since the first sample or the last wrap
  OggStreamState* decoder;      // NULL for WAVE
};

WIN_EXTERN_C_BEGIN
// 1 on success, 0 on failure, unless said otherwise.
int InitDS(IDirectSound8** device, HWND hwnd, IDirectSoundBuffer** primary);
int FinDS(IDirectSound8* device, IDirectSoundBuffer* primary);
int LoadWaveFile(const char* path, IDirectSound8* device, IDirectSoundBuffer8** buffer);
int LoadOggFile(const char* path, int mode, IDirectSound8* device, IDirectSoundBuffer8** buffer);
int CreateDuplicateBuffer(IDirectSound8* device, IDirectSoundBuffer8* source,
                          IDirectSoundBuffer8** buffer);
int CreateStreamSoundBuffer(IDirectSound8* device, StreamData* stream, const char* path);
int CreateWriteFuncThread(StreamData* stream);
void ReleaseStreamData(StreamData* stream);
WIN_EXTERN_C_END
