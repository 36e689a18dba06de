// The sound device and its primary buffer; message boxes.
#include "tonewell_internal.h"

namespace tonewell {

const char kCaption[] = "Tonewell.dll";

void Box(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

}  // namespace tonewell

WIN_EXTERN_C int InitDS(IDirectSound8** device, HWND hwnd, IDirectSoundBuffer** primary) {
  if (!device || !primary) return 0;
  if (FAILED(DirectSoundCreate8(nullptr, device, nullptr))) return 0;
  // Priority level is what permits SetFormat on the primary buffer below.
  if (FAILED((*device)->SetCooperativeLevel(hwnd, DSSCL_PRIORITY))) {
    (*device)->Release();
    *device = nullptr;
    return 0;
  }
  // The zeroed size and format pointer matter: DirectSound requires both to be unset for a primary
  // buffer.
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  if (FAILED((*device)->CreateSoundBuffer(&desc, primary, nullptr))) {
    (*device)->Release();
    *device = nullptr;
    return 0;
  }
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  // 2 channels of 16 bits make 4 bytes a frame, and 44100 frames make 176400 bytes a second.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 176400;
  format.cbSize = 0;
  (*primary)->SetFormat(&format);
  return 1;
}

// Accepts null for either pointer, and lets the buffer go before the device that made it.
WIN_EXTERN_C int FinDS(IDirectSound8* device, IDirectSoundBuffer* primary) {
  if (primary) primary->Release();
  if (device) device->Release();
  return 1;
}
