// dsound.h: DirectSound 8: the sound device, secondary buffers and position notification.
// Our own declarations, from the public documentation. Mixed in software by the platform.
#pragma once

#include "wintypes.h"
#include "mmreg.h"

// Results.
#define _FACDS 0x878
// Severity 1 sets the top bit, so these codes are negative as HRESULTs and FAILED catches them.
// Code 10 gives 0x80000000 + 0x08780000 + 0x0A = 0x8878000A.
#define MAKE_DSHRESULT(code) MAKE_HRESULT(1, _FACDS, code)
#define DS_OK S_OK
// Severity 0 makes this a success code, 0x0878000A: SUCCEEDED accepts it, but a comparison with
// DS_OK does not. It shares code 10 with DSERR_ALLOCATED, and only the top bit tells them apart.
#define DS_NO_VIRTUALIZATION MAKE_HRESULT(0, _FACDS, 10)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
// An alias of the general COM result, so the two names cannot be told apart in a switch or a
// comparison.
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110L)
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED ((HRESULT)0x80070005L)
#define DSERR_BUFFERTOOSMALL MAKE_DSHRESULT(180)
#define DSERR_DS8_REQUIRED MAKE_DSHRESULT(190)

// Cooperative levels.
#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
// The value 3 equals NORMAL and PRIORITY combined, so the levels are numbers to compare for
// equality, not bits to test.
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

// Buffer capabilities (DSBUFFERDESC::dwFlags, DSBCAPS::dwFlags).
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
// The CTRL flags are chosen when the buffer is created. In DirectSound, SetFrequency, SetPan and
// SetVolume give DSERR_CONTROLUNAVAIL on a buffer made without the matching flag.
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_CTRLFX 0x00000200
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000
#define DSBCAPS_TRUEPLAYPOSITION 0x00080000

// Play flags, status bits, lock flags.
#define DSBPLAY_LOOPING 0x00000001
#define DSBPLAY_LOCHARDWARE 0x00000002
#define DSBPLAY_LOCSOFTWARE 0x00000004
#define DSBPLAY_TERMINATEBY_TIME 0x00000008
#define DSBPLAY_TERMINATEBY_DISTANCE 0x00000010
#define DSBPLAY_TERMINATEBY_PRIORITY 0x00000020

// Status bits are numbered apart from the play flags: looping is 1 when passed to Play but 4 when
// read from GetStatus, so the two sets must not be mixed.
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
#define DSBSTATUS_LOCHARDWARE 0x00000008
#define DSBSTATUS_LOCSOFTWARE 0x00000010
#define DSBSTATUS_TERMINATED 0x00000020

// With this flag Lock starts at the write cursor and ignores dwOffset; with DSBLOCK_ENTIREBUFFER
// it ignores dwBytes.
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// Ranges.
#define DSBFREQUENCY_ORIGINAL 0
// Lies outside the MIN to MAX range on purpose: it asks SetFrequency to return to the rate in the
// buffer's own format.
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
// Pan is in hundredths of a decibel: -10000 lowers the right channel by 100 dB, 10000 lowers the
// left one, and 0 leaves both at full level.
#define DSBPAN_LEFT -10000
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
// Volume is attenuation in hundredths of a decibel, so 0 is the samples' own level and nothing can
// be amplified. A value of -600 means 6 dB quieter.
#define DSBVOLUME_MIN -10000
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

// A notification at the buffer's stop (IDirectSoundNotify::SetNotificationPositions).
#define DSBPN_OFFSETSTOP 0xFFFFFFFF

typedef struct _DSBUFFERDESC {
  // The caller sets this to sizeof(DSBUFFERDESC) before the call; DirectSound uses it to tell
  // versions of the structure apart.
  DWORD dwSize;
  DWORD dwFlags;
  // The size in bytes, between DSBSIZE_MIN and DSBSIZE_MAX. For a primary buffer DirectSound wants
  // 0 here and a null lpwfxFormat, as its format is set through SetFormat.
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;
// Four DWORDs fill 16 bytes, so the pointer is aligned without padding: 40 bytes with 8-byte
// pointers, 36 with 4-byte ones.
static_assert(sizeof(DSBUFFERDESC) == 16 + sizeof(void*) + 16, "DSBUFFERDESC");

typedef struct _DSBCAPS {
  // Set by the caller before GetCaps, which fills in the other fields.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;
static_assert(sizeof(DSBCAPS) == 20, "DSBCAPS");

typedef struct _DSBPOSITIONNOTIFY {
  // A byte offset from the start of the buffer, or DSBPN_OFFSETSTOP.
  DWORD dwOffset;
  HANDLE hEventNotify;
} DSBPOSITIONNOTIFY, *LPDSBPOSITIONNOTIFY;
typedef const DSBPOSITIONNOTIFY* LPCDSBPOSITIONNOTIFY;
// With 8-byte pointers, 4 bytes of padding follow dwOffset, which gives 16 bytes in all; with
// 4-byte pointers there is none and the size is 8.
static_assert(sizeof(DSBPOSITIONNOTIFY) == 2 * sizeof(void*), "DSBPOSITIONNOTIFY");

#ifdef __cplusplus
DEFINE_GUID(IID_IDirectSound, 0x279AFA83, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectSound8, 0xC50A7E93, 0xF395, 0x4834, 0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66);
DEFINE_GUID(IID_IDirectSoundBuffer, 0x279AFA85, 0x4981, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);
DEFINE_GUID(IID_IDirectSoundBuffer8, 0x6825A449, 0x7524, 0x4D82, 0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E);
DEFINE_GUID(IID_IDirectSoundNotify, 0xB0210783, 0x89CD, 0x11D0, 0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16);
#define IID_IDirectSoundNotify8 IID_IDirectSoundNotify

// A sound buffer: the primary buffer (the device's output format and master volume) or a
// secondary buffer of samples that the mixer plays.
struct IDirectSoundBuffer : public IUnknown {
  virtual HRESULT GetCaps(LPDSBCAPS pDSBufferCaps) = 0;
  // The bytes from the play cursor up to the write cursor are already committed to output, so new
  // data belongs at the write cursor or later. Both are byte offsets.
  virtual HRESULT GetCurrentPosition(LPDWORD pdwCurrentPlayCursor,
                                     LPDWORD pdwCurrentWriteCursor) = 0;
  virtual HRESULT GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated,
                            LPDWORD pdwSizeWritten) = 0;
  virtual HRESULT GetVolume(LPLONG plVolume) = 0;
  virtual HRESULT GetPan(LPLONG plPan) = 0;
  virtual HRESULT GetFrequency(LPDWORD pdwFrequency) = 0;
  virtual HRESULT GetStatus(LPDWORD pdwStatus) = 0;
  // The buffer is circular, so a range that runs past its end comes back as two pieces. In a
  // buffer of 4000 bytes, locking 1000 at offset 3600 gives 400 bytes at 3600 and 600 at 0.
  // Without a wrap the second pointer is null and its size 0.
  virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1,
                       LPDWORD pdwAudioBytes1, LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2,
                       DWORD dwFlags) = 0;
  virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD dwNewPosition) = 0;
  // For the primary buffer only; a secondary buffer keeps the format it was created with.
  virtual HRESULT SetFormat(LPCWAVEFORMATEX pcfxFormat) = 0;
  virtual HRESULT SetVolume(LONG lVolume) = 0;
  virtual HRESULT SetPan(LONG lPan) = 0;
  virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
  // The play cursor stays where it is, so the next Play resumes there. Call SetCurrentPosition(0)
  // first to start again from the beginning.
  virtual HRESULT Stop() = 0;
  // Takes the two pointers that Lock returned, with the number of bytes really written to each
  // piece.
  virtual HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2,
                         DWORD dwAudioBytes2) = 0;
  // Gets back the memory of a lost buffer but not its samples, which the caller must write again.
  virtual HRESULT Restore() = 0;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

// Adds no methods here; it is a separate type with its own IID.
struct IDirectSoundBuffer8 : public IDirectSoundBuffer {};
typedef IDirectSoundBuffer8* LPDIRECTSOUNDBUFFER8;

// Events signalled when a buffer's play cursor passes given offsets, or when it stops.
struct IDirectSoundNotify : public IUnknown {
  // The array replaces the earlier set of positions. DirectSound accepts it only while the buffer
  // is stopped and was created with DSBCAPS_CTRLPOSITIONNOTIFY.
  virtual HRESULT SetNotificationPositions(DWORD dwPositionNotifies,
                                           LPCDSBPOSITIONNOTIFY pcPositionNotifies) = 0;
};
typedef IDirectSoundNotify IDirectSoundNotify8;
typedef IDirectSoundNotify* LPDIRECTSOUNDNOTIFY;

// The sound device.
struct IDirectSound : public IUnknown {
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc,
                                    LPDIRECTSOUNDBUFFER* ppDSBuffer, LPUNKNOWN pUnkOuter) = 0;
  // The duplicate shares the original's sample memory but has its own cursors, volume, pan and
  // frequency, so one sound can overlap itself. Writing samples through either changes both.
  virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pDSBufferOriginal,
                                       LPDIRECTSOUNDBUFFER* ppDSBufferDuplicate) = 0;
  // In DirectSound this comes after creating the device and before playing buffers.
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;
};
typedef IDirectSound* LPDIRECTSOUND;

struct IDirectSound8 : public IDirectSound {};
typedef IDirectSound8* LPDIRECTSOUND8;

WIN_EXTERN_C_BEGIN
// The default output device (pcGuidDevice NULL); pUnkOuter must be NULL.
HRESULT WINAPI DirectSoundCreate8(LPCGUID pcGuidDevice, LPDIRECTSOUND8* ppDS8,
                                  LPUNKNOWN pUnkOuter);
WIN_EXTERN_C_END
#endif
