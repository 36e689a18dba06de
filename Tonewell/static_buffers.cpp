// Static buffers: a whole WAVE or Ogg file in one secondary buffer, and duplicates.
#include <stdlib.h>
#include <string.h>

#include "OggVorbis.h"
#include "tonewell_internal.h"

namespace {

// Steps 2 to 5 of a static load: a buffer of the data block, which is freed in any case.
int FillStaticBuffer(IDirectSound8* device, DWORD flags, BYTE* data, DWORD size,
                     WAVEFORMATEX* format, IDirectSoundBuffer8** out) {
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = flags;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = format;
  IDirectSoundBuffer* plain = nullptr;
  // The block belongs to this function from the call on, so even a missing device has to free it.
  if (!device || FAILED(device->CreateSoundBuffer(&desc, &plain, nullptr))) {
    free(data);
    return 0;
  }
  // CreateSoundBuffer hands out only the older interface. The query takes a reference of its own,
  // so plain is released whether or not it succeeds.
  HRESULT hr = plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(out));
  plain->Release();
  if (FAILED(hr)) {
    free(data);
    return 0;
  }
  void* p1 = nullptr;
  DWORD n1 = 0;
  // A lock of the entire buffer from offset 0 cannot wrap, so no second region is asked for.
  if (FAILED((*out)->Lock(0, size, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
    free(data);
    (*out)->Release();
    *out = nullptr;
    return 0;
  }
  // The smaller of the two sizes keeps the copy inside both the locked region and the data.
  memcpy(p1, data, n1 < size ? n1 : size);
  (*out)->Unlock(p1, n1, nullptr, 0);
  free(data);
  return 1;
}

}  // namespace

WIN_EXTERN_C int LoadWaveFile(const char* path, IDirectSound8* device,
                              IDirectSoundBuffer8** buffer) {
  BYTE* data = nullptr;
  DWORD size = 0;
  WAVEFORMATEX format;
  // buffer is tested before the file is read; the other order would leave a data block with no one
  // to free it.
  if (!buffer || !tonewell::ReadWaveFile(path, &data, &size, &format, nullptr)) return 0;
  if (!FillStaticBuffer(device, DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE, data, size, &format,
                        buffer)) {
    // The message blames the file, so it is held back when the real cause is a missing device.
    if (device) tonewell::TellUnusable(path, "its sound format cannot be played");
    return 0;
  }
  return 1;
}

WIN_EXTERN_C int LoadOggFile(const char* path, int mode, IDirectSound8* device,
                             IDirectSoundBuffer8** buffer) {
  BYTE* data = nullptr;
  DWORD size = 0;
  WAVEFORMATEX format;
  // A missing file (-1) and an undecodable one (0) both come out as 0 here.
  if (!buffer || LoadOggVorbisFile(path, mode, &data, &size, &format) <= 0) return 0;
  // Without DSBCAPS_CTRLVOLUME, SetVolume on this buffer is refused, unlike on one from
  // LoadWaveFile.
  return FillStaticBuffer(device, DSBCAPS_LOCSOFTWARE, data, size, &format, buffer);
}

// A duplicate shares the source's sample memory but has its own play position, so one sound can
// overlap itself.
WIN_EXTERN_C int CreateDuplicateBuffer(IDirectSound8* device, IDirectSoundBuffer8* source,
                                       IDirectSoundBuffer8** buffer) {
  IDirectSoundBuffer* plain = nullptr;
  // A missing device or source (a sound that did not load) fails like a refused duplicate.
  if (!device || !source || !buffer || FAILED(device->DuplicateSoundBuffer(source, &plain))) {
    tonewell::Box("バッファの作成に失敗", "");
    return 0;
  }
  HRESULT hr = plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(buffer));
  plain->Release();
  if (FAILED(hr)) {
    tonewell::Box(hr == E_NOINTERFACE ? "E_NOINTERFACE" : "E_POINTER ", tonewell::kCaption);
    return 0;
  }
  return 1;
}
