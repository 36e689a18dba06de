// The primary buffer: the device's format, its master volume and pan. The mixer always
// produces 16-bit stereo at 44.1 kHz and SDL converts that to the card; the format set here
// is kept and reported back, as a software-mixed device does on Windows.
#include <cstring>

#include "buffer.h"
#include "plat.h"

namespace dsmix {
namespace {

// Guarded by MixLock().
WAVEFORMATEX g_primaryFormat = {WAVE_FORMAT_PCM, 2, kDeviceRate, kDeviceRate * 4, 4, 16, 0};
// The format, volume, pan and playing flag live at file scope, not in the object, so all
// PrimaryBuffer objects share them and they outlast the release of the last one.
LONG g_primaryVolume = 0;
LONG g_primaryPan = 0;
bool g_primaryPlaying = false;

HRESULT Refuse(const char* call) {
  plat::LogFailure(call, "not available on the primary buffer");
  return DSERR_INVALIDCALL;
}

}  // namespace

// The buffer holds a reference on its device, given back in the destructor, so the device outlives
// it. SetFormat tests the level passed here.
PrimaryBuffer::PrimaryBuffer(IDirectSound8* device, DWORD flags, DWORD level)
    : device_(device), flags_(flags), level_(level) {
  device_->AddRef();
}

PrimaryBuffer::~PrimaryBuffer() { device_->Release(); }

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IDirectSoundBuffer8 is refused like an unknown interface. The out pointer has already been
  // cleared, so a failed query leaves null behind.
  if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
    *ppv = static_cast<IDirectSoundBuffer*>(this);
    AddRef();
    return S_OK;
  }
  plat::LogFailure("IDirectSoundBuffer::QueryInterface",
                   "interface %08X not provided by the primary buffer", riid.Data1);
  return E_NOINTERFACE;
}

ULONG PrimaryBuffer::AddRef() { return ++refs_; }

ULONG PrimaryBuffer::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = 512 * 4;  // one mixing block
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD, LPDWORD) {
  return Refuse("IDirectSoundBuffer::GetCurrentPosition");
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX wfx, DWORD allocated, LPDWORD written) {
  // A null wfx asks for the size alone, so written must then be given.
  if (!wfx) {
    if (!written) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  // The first 16 bytes hold all fields but cbSize, so a caller with the shorter PCM structure is
  // served too: allocated = 16 copies 16 bytes, and a larger value is cut to the structure's size.
  if (allocated < 16) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  DWORD n = std::min<DWORD>(allocated, sizeof(WAVEFORMATEX));
  memcpy(wfx, &g_primaryFormat, n);
  if (written) *written = n;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
  // The control flag is tested before the pointer, so a null pointer on a buffer without volume
  // control yields DSERR_CONTROLUNAVAIL. GetPan keeps the same order.
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (!volume) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *volume = g_primaryVolume;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (!pan) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *pan = g_primaryPan;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) {
  plat::LogFailure("IDirectSoundBuffer::GetFrequency", "the primary buffer has no frequency control");
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *status = g_primaryPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) {
  plat::LogFailure("IDirectSoundBuffer::Lock", "the primary buffer needs DSSCL_WRITEPRIMARY");
  return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0 || priority != 0 || flags != DSBPLAY_LOOPING) {
    plat::LogFailure("IDirectSoundBuffer::Play", "the primary buffer plays only looping");
    return DSERR_INVALIDPARAM;
  }
  // The device runs all the time; this only keeps it reported as playing.
  std::lock_guard<std::mutex> lock(MixLock());
  g_primaryPlaying = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) {
  return Refuse("IDirectSoundBuffer::SetCurrentPosition");
}

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  // The level is tested first: below DSSCL_PRIORITY even a malformed format gets
  // DSERR_PRIOLEVELNEEDED.
  if (level_ < DSSCL_PRIORITY) {
    plat::LogFailure("IDirectSoundBuffer::SetFormat", "needs DSSCL_PRIORITY");
    return DSERR_PRIOLEVELNEEDED;
  }
  if (!CheckPcmFormat("IDirectSoundBuffer::SetFormat", format)) return DSERR_BADFORMAT;
  std::lock_guard<std::mutex> lock(MixLock());
  g_primaryFormat = *format;
  // The stored copy has no extra bytes behind it, so GetFormat must not announce a size the
  // caller's format carried.
  g_primaryFormat.cbSize = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  g_primaryVolume = volume;
  // SetMasterLocked takes both values, so the unchanged pan goes along with the new volume.
  // MixLocked runs under the same lock, so a change falls between two mixed blocks and not inside
  // one.
  SetMasterLocked(g_primaryVolume, g_primaryPan);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  g_primaryPan = pan;
  SetMasterLocked(g_primaryVolume, g_primaryPan);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) {
  plat::LogFailure("IDirectSoundBuffer::SetFrequency", "the primary buffer has no frequency control");
  return DSERR_CONTROLUNAVAIL;
}

// This clears the flag GetStatus reports and nothing else: the device runs on and secondary voices
// stay audible.
HRESULT PrimaryBuffer::Stop() {
  std::lock_guard<std::mutex> lock(MixLock());
  g_primaryPlaying = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
  return Refuse("IDirectSoundBuffer::Unlock");
}

// The primary buffer has no sample memory of its own to lose, so there is nothing to bring back.
HRESULT PrimaryBuffer::Restore() { return DS_OK; }

}  // namespace dsmix
