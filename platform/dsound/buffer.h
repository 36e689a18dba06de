// The sound buffer objects and the checks the device shares with them.
#pragma once

#include <atomic>
#include <memory>

#include "dsound.h"
#include "mixer.h"

namespace dsmix {

// True for a format the mixer plays: PCM, 8 or 16 bits, mono or stereo, a rate in the
// DSBFREQUENCY range, block alignment and byte rate consistent. Logs why not under call.
bool CheckPcmFormat(const char* call, const WAVEFORMATEX* f);

// A secondary buffer: a voice of the mixer, with notification positions when created with
// DSBCAPS_CTRLPOSITIONNOTIFY. Its samples may be shared with duplicates.
class SoundBuffer final : public IDirectSoundBuffer8, public IDirectSoundNotify {
 public:
  // A new buffer of size bytes of silence in format (both already checked).
  SoundBuffer(DWORD flags, DWORD size, const WAVEFORMATEX& format);
  // A duplicate of source: the same samples, flags, volume, pan and frequency; stopped at 0.
  explicit SoundBuffer(const SoundBuffer& source);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
  HRESULT GetFormat(LPWAVEFORMATEX wfx, DWORD allocated, LPDWORD written) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) override;
  HRESULT Restore() override;

  HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY points) override;

 private:
  ~SoundBuffer();
  // The write cursor: a short lead ahead of the play cursor while playing.
  DWORD WriteCursorLocked() const;

  std::atomic<ULONG> refs_{1};
  const std::shared_ptr<Voice> voice_;
};

// The primary buffer of a device: its format, master volume and pan.
class PrimaryBuffer final : public IDirectSoundBuffer {
 public:
  PrimaryBuffer(IDirectSound8* device, DWORD flags, DWORD cooperativeLevel);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override;
  HRESULT GetFormat(LPWAVEFORMATEX wfx, DWORD allocated, LPDWORD written) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) override;
  HRESULT Restore() override;

 private:
  ~PrimaryBuffer();
  std::atomic<ULONG> refs_{1};
  IDirectSound8* const device_;  // held (AddRef) for the primary's lifetime
  const DWORD flags_;
  const DWORD level_;
};

}  // namespace dsmix
