// The DirectSound device: DirectSoundCreate8, the cooperative level, buffer creation and
// duplication.
#include "buffer.h"
#include "plat.h"

namespace dsmix {
namespace {

// Implements the device object that hands out primary and secondary buffers, and the exported
// function that creates it. Creation acquires the shared output and the last Release gives it
// back. Between the two, a caller must set a cooperative level before it can create any buffer.
// Requests are checked step by step, most refusals are logged, and out pointers are cleared early
// so that a later failure leaves them null.
constexpr DWORD kKnownFlags =
    DSBCAPS_PRIMARYBUFFER | DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE |
    DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
    DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX | DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS |
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_LOCDEFER |
    DSBCAPS_TRUEPLAYPOSITION;
// Capabilities that need what we do not have: 3D sound, effects, hardware voices.
constexpr DWORD kRefusedFlags =
    DSBCAPS_CTRL3D | DSBCAPS_CTRLFX | DSBCAPS_LOCHARDWARE | DSBCAPS_MUTE3DATMAXDISTANCE;

class Device final : public IDirectSound8 {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectSound || riid == IID_IDirectSound8) {
      *ppv = static_cast<IDirectSound8*>(this);
      AddRef();
      return S_OK;
    }
    plat::LogFailure("IDirectSound8::QueryInterface", "interface %08X not provided", riid.Data1);
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after the delete.
    ULONG n = --refs_;
    if (n == 0) {
      // Pairs with the AcquireDevice in DirectSoundCreate8, once for each device object.
      ReleaseDevice();
      delete this;
    }
    return n;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out,
                            LPUNKNOWN outer) override {
    const char* call = "IDirectSound8::CreateSoundBuffer";
    if (!out || !desc || desc->dwSize != sizeof(DSBUFFERDESC)) {
      plat::LogFailure(call, "null argument or wrong dwSize");
      return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (level_ == 0) {
      plat::LogFailure(call, "SetCooperativeLevel has not been called");
      return DSERR_PRIOLEVELNEEDED;
    }
    const DWORD flags = desc->dwFlags;
    if (flags & ~kKnownFlags) {
      plat::LogFailure(call, "unknown flags 0x%X", flags & ~kKnownFlags);
      return DSERR_INVALIDPARAM;
    }
    // The primary branches off before the refused flags, size and format are looked at, since
    // those checks are for secondary buffers. It has its own shorter list: DSBCAPS_LOCHARDWARE,
    // for example, is accepted here but refused for a secondary buffer.
    if (flags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat ||
          (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX |
                    DSBCAPS_LOCDEFER | DSBCAPS_CTRL3D))) {
        plat::LogFailure(call, "primary buffer: no size, format, or flags 0x%X", flags);
        return DSERR_INVALIDPARAM;
      }
      *out = new PrimaryBuffer(this, flags, level_);
      return DS_OK;
    }
    if (flags & kRefusedFlags) {
      plat::LogFailure(call, "flags 0x%X (3D, effects, hardware voices) are not provided",
                       flags & kRefusedFlags);
      return DSERR_CONTROLUNAVAIL;
    }
    // Only the software location needs testing here, as DSBCAPS_LOCHARDWARE was already refused
    // above.
    if ((flags & DSBCAPS_LOCDEFER) && (flags & DSBCAPS_LOCSOFTWARE)) {
      plat::LogFailure(call, "DSBCAPS_LOCDEFER with a location");
      return DSERR_INVALIDPARAM;
    }
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) {
      plat::LogFailure(call, "size %u out of range", desc->dwBufferBytes);
      return DSERR_INVALIDPARAM;
    }
    if (!CheckPcmFormat(call, desc->lpwfxFormat)) return DSERR_BADFORMAT;
    // Must follow the format check, which vouches for nBlockAlign. The size need not be a multiple
    // of it: 10 bytes of 4-byte frames pass.
    if (desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign) {
      plat::LogFailure(call, "size %u holds no whole frame", desc->dwBufferBytes);
      return DSERR_INVALIDPARAM;
    }
    // An allocation failure becomes an error code, so no exception crosses the COM interface; *out
    // is still null then.
    try {
      *out = new SoundBuffer(flags, desc->dwBufferBytes, *desc->lpwfxFormat);
    } catch (const std::bad_alloc&) {
      plat::LogFailure(call, "out of memory for %u bytes", desc->dwBufferBytes);
      return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                               LPDIRECTSOUNDBUFFER* duplicate) override {
    const char* call = "IDirectSound8::DuplicateSoundBuffer";
    if (!original || !duplicate) {
      plat::LogFailure(call, "null argument");
      return DSERR_INVALIDPARAM;
    }
    *duplicate = nullptr;
    // Primary and secondary buffers share the IDirectSoundBuffer interface, so the cast tells them
    // apart: it gives null for a primary.
    SoundBuffer* source = dynamic_cast<SoundBuffer*>(original);
    if (!source) {
      plat::LogFailure(call, "only secondary buffers can be duplicated");
      return DSERR_INVALIDCALL;
    }
    *duplicate = new SoundBuffer(*source);
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override {
    const char* call = "IDirectSound8::SetCooperativeLevel";
    if (!hwnd) {
      plat::LogFailure(call, "no window");
      return DSERR_INVALIDPARAM;
    }
    // Tested ahead of the range check, which would also catch this level but answer
    // DSERR_INVALIDPARAM instead of DSERR_UNSUPPORTED.
    if (level == DSSCL_WRITEPRIMARY) {
      plat::LogFailure(call, "DSSCL_WRITEPRIMARY is not provided (the mixer owns the output)");
      return DSERR_UNSUPPORTED;
    }
    if (level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) {
      plat::LogFailure(call, "unknown level %u", level);
      return DSERR_INVALIDPARAM;
    }
    // May be called again to change the level. A primary buffer created earlier keeps the level it
    // was constructed with.
    level_ = level;
    SetFocusWindow(hwnd);
    return DS_OK;
  }

 private:
  // Private, so that the object can only be destroyed through Release.
  ~Device() = default;
  // Starts at 1, the reference that DirectSoundCreate8 hands to its caller without an AddRef.
  std::atomic<ULONG> refs_{1};
  // Zero means not set yet; SetCooperativeLevel stores nothing below DSSCL_NORMAL, which is 1.
  DWORD level_ = 0;
};

}  // namespace
}  // namespace dsmix

WIN_EXTERN_C HRESULT WINAPI DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* out,
                                               LPUNKNOWN outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (device) {
    plat::LogFailure("DirectSoundCreate8", "only the default device (NULL GUID) is provided");
    return DSERR_NODRIVER;
  }
  // Acquired only after the arguments have passed, so the refusals above have nothing to release.
  if (!dsmix::AcquireDevice()) return DSERR_NODRIVER;
  *out = new dsmix::Device();
  return DS_OK;
}
