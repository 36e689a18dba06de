// OggVorbis.h: the Ogg Vorbis decoder library: whole files decoded to PCM, and streams
// decoded into a sound library's StreamData record (include/Tonewell.h).
#pragma once

#include "wintypes.h"
#include "mmreg.h"

struct StreamData;

// Writes decoded PCM into both regions (the second may be NULL with length 0), going on
// from the start of the file when it ends, so that a looping stream never stops. The result
// is the number of bytes written.
typedef int (*OggFillFn)(void* region1, void* region2, DWORD bytes1, DWORD bytes2,
                         StreamData* stream);

// The head of the decoder's state for one stream (StreamData::decoder); the decoder's own
// fields follow it.
struct OggStreamState {
  OggFillFn fill;
};

// Modes: the bytes of one decoded sample, 1 (8-bit unsigned) or 2 (16-bit signed).
#define OGG_MODE_8BIT 1
#define OGG_MODE_16BIT 2

WIN_EXTERN_C_BEGIN
// Decodes a whole file (path in code page 932) into a block allocated with malloc (free it
// with free), its size in bytes and its PCM format. Returns 1 on success, -1 when the file
// cannot be opened, 0 when it is not a usable Ogg Vorbis file.
int LoadOggVorbisFile(const char* path, int mode, BYTE** data, DWORD* size,
                      WAVEFORMATEX* format);
// Opens a file for streaming into stream: its file and decoder fields are set, and the
// format filled in. Returns -1 when the file cannot be opened, 0 when its stream
// information cannot be read (stream then holds nothing to release), 1 on success.
int LoadOggVorbisFileEx(const char* path, int mode, StreamData* stream, WAVEFORMATEX* format);
// Closes what LoadOggVorbisFileEx opened and clears the stream's file and decoder fields.
void DeleteOggStream(StreamData* stream);
WIN_EXTERN_C_END
