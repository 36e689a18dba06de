// Secondary sound buffers: samples, cursors, volume, pan, frequency and notifications.
#include "buffer.h"

#include <cstring>

#include "plat.h"

namespace dsmix {
namespace {

// At 22050 Hz this is 220 frames, as WriteCursorLocked computes it.
constexpr DWORD kLeadMs = 10;  // how far the write cursor runs ahead of the play cursor

// A region that ends exactly at the end of the buffer is inside.
bool InBuffer(const Sound& s, const void* p, DWORD n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return b >= s.bytes.get() && b + n <= s.bytes.get() + s.size;
}

}  // namespace

// Logs the reason for a refusal under the caller's name. A format that passes has a non-zero block
// alignment, which the frame and cursor divisions in SoundBuffer rely on.
bool CheckPcmFormat(const char* call, const WAVEFORMATEX* f) {
  if (!f) {
    plat::LogFailure(call, "no wave format");
    return false;
  }
  if (f->wFormatTag != WAVE_FORMAT_PCM) {
    plat::LogFailure(call, "format tag 0x%04X is not PCM", f->wFormatTag);
    return false;
  }
  if ((f->nChannels != 1 && f->nChannels != 2) ||
      (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)) {
    plat::LogFailure(call, "%u channels of %u bits: only mono or stereo, 8 or 16 bits",
                     f->nChannels, f->wBitsPerSample);
    return false;
  }
  if (f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX) {
    plat::LogFailure(call, "rate %u Hz out of range", f->nSamplesPerSec);
    return false;
  }
  // Both fields follow from the others. Stereo at 16 bits needs alignment 2 * 16 / 8 = 4, and at
  // 44100 Hz a byte rate of 176400.
  if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 ||
      f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign) {
    plat::LogFailure(call, "block alignment %u or byte rate %u inconsistent", f->nBlockAlign,
                     f->nAvgBytesPerSec);
    return false;
  }
  return true;
}

// The Sound holds the samples and may be shared by duplicates, while the Voice holds this buffer's
// own cursor and settings. The voice is filled in before AddVoiceLocked makes it visible to
// others, so only the last steps need the mix lock.
SoundBuffer::SoundBuffer(DWORD flags, DWORD size, const WAVEFORMATEX& format)
    : voice_(std::make_shared<Voice>()) {
  auto sound = std::make_shared<Sound>();
  sound->bytes.reset(new uint8_t[size]);
  // Silence: 0x80 for 8-bit samples, 0 for 16-bit ones.
  memset(sound->bytes.get(), format.wBitsPerSample == 8 ? 0x80 : 0, size);
  sound->size = size;
  // Whole frames only: 10 bytes at an alignment of 4 give 2 frames, and the last 2 bytes belong to
  // none.
  sound->frames = size / format.nBlockAlign;
  sound->format = format;
  // Plain PCM has no extra bytes after the header, so a value left there by the caller is not
  // passed on by GetFormat.
  sound->format.cbSize = 0;
  voice_->sound = std::move(sound);
  voice_->flags = flags;
  // Unlock compares its thread with this one.
  voice_->creator = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(MixLock());
  PrepareResampledLocked(voice_->sound.get());
  AddVoiceLocked(voice_);
}

// Makes a duplicate that shares the samples, so data written through either buffer reaches both.
// Frequency, volume and pan are copied and can then change separately. The cursor, the play state
// and the notification points are not taken over.
SoundBuffer::SoundBuffer(const SoundBuffer& source) : voice_(std::make_shared<Voice>()) {
  // Held throughout because the source's settings may be changed by another thread during the
  // copy.
  std::lock_guard<std::mutex> lock(MixLock());
  const Voice& s = *source.voice_;
  voice_->sound = s.sound;
  voice_->flags = s.flags;
  voice_->frequency = s.frequency;
  voice_->volume = s.volume;
  voice_->pan = s.pan;
  voice_->creator = std::this_thread::get_id();
  // The gain is derived from volume and pan, which were stored directly and not through the
  // setters.
  UpdateGainLocked(voice_.get());
  AddVoiceLocked(voice_);
}

// The voice is shared and may outlive this object, so it is marked released and stopped before it
// leaves the mixer's list.
SoundBuffer::~SoundBuffer() {
  std::lock_guard<std::mutex> lock(MixLock());
  voice_->released = true;
  voice_->playing = false;
  RemoveVoiceLocked(voice_.get());
  // Wakes threads waiting for a change in a voice, so they can see that this one is released.
  VoiceChanged().notify_all();
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8) {
    *ppv = static_cast<IDirectSoundBuffer8*>(this);
  } else if (riid == IID_IDirectSoundNotify) {
    // The notify interface is only available when it was asked for at creation, so a buffer
    // without the flag refuses it.
    if (!(voice_->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) {
      plat::LogFailure("IDirectSoundBuffer::QueryInterface",
                       "notify interface of a buffer without DSBCAPS_CTRLPOSITIONNOTIFY");
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IDirectSoundNotify*>(this);
  } else {
    plat::LogFailure("IDirectSoundBuffer::QueryInterface", "interface %08X not provided",
                     riid.Data1);
    return E_NOINTERFACE;
  }
  // Reached only on success. Both interfaces share this object's single reference count.
  AddRef();
  return S_OK;
}

ULONG SoundBuffer::AddRef() { return ++refs_; }

ULONG SoundBuffer::Release() {
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) {
    plat::LogFailure("IDirectSoundBuffer::GetCaps", "null or wrong dwSize");
    return DSERR_INVALIDPARAM;
  }
  // A deferred buffer is reported as a software one, since its voices are mixed in software
  // whatever was asked for.
  caps->dwFlags = (voice_->flags & ~DSBCAPS_LOCDEFER) | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = voice_->sound->size;
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

// The caller must hold the mix lock, since the frame and the play state are read together. The
// result is a byte offset on a frame boundary.
DWORD SoundBuffer::WriteCursorLocked() const {
  const Voice& v = *voice_;
  // A stopped buffer has no lead: both cursors are at the same place.
  if (!v.playing) return v.frame * v.sound->format.nBlockAlign;
  const uint32_t rate = v.frequency ? v.frequency : v.sound->format.nSamplesPerSec;
  // Rates below 100 Hz would round to 0, so the write cursor is kept at least one frame ahead.
  const uint64_t lead = std::max<uint64_t>(1, uint64_t(rate) * kLeadMs / 1000);
  // The lead wraps at the end: with 1000 frames, frame 900 and a lead of 220 give frame 120.
  return DWORD((v.frame + lead) % v.sound->frames) * v.sound->format.nBlockAlign;
}

// Both values are taken under one lock, so they belong to the same moment. Either pointer may be
// null.
HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  std::lock_guard<std::mutex> lock(MixLock());
  if (play) *play = voice_->frame * voice_->sound->format.nBlockAlign;
  if (write) *write = WriteCursorLocked();
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX wfx, DWORD allocated, LPDWORD written) {
  // A null format pointer asks only for the size needed, so there must be somewhere to write it.
  if (!wfx) {
    if (!written) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  // The first 16 bytes are all fields except cbSize. A caller with the shorter PCM structure is
  // accepted and gets those.
  if (allocated < 16) {
    plat::LogFailure("IDirectSoundBuffer::GetFormat", "%u bytes is too small", allocated);
    return DSERR_INVALIDPARAM;
  }
  DWORD n = std::min<DWORD>(allocated, sizeof(WAVEFORMATEX));
  memcpy(wfx, &voice_->sound->format, n);
  if (written) *written = n;
  return DS_OK;
}

// Returns from the enclosing method when the buffer lacks the control flag, so it must come before
// the lock and before the arguments are looked at. The flag's own name becomes part of the logged
// text.
#define REQUIRE_CONTROL(call, flag)                                             \
  if (!(voice_->flags & (flag))) {                                              \
    plat::LogFailure(call, "buffer created without " #flag);                    \
    return DSERR_CONTROLUNAVAIL;                                                \
  }

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  REQUIRE_CONTROL("IDirectSoundBuffer::GetVolume", DSBCAPS_CTRLVOLUME);
  if (!volume) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *volume = voice_->volume;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  REQUIRE_CONTROL("IDirectSoundBuffer::GetPan", DSBCAPS_CTRLPAN);
  if (!pan) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *pan = voice_->pan;
  return DS_OK;
}

// A stored frequency of 0 stands for the format's own rate, and the caller receives that rate
// instead of 0.
HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  REQUIRE_CONTROL("IDirectSoundBuffer::GetFrequency", DSBCAPS_CTRLFREQUENCY);
  if (!frequency) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  *frequency = voice_->frequency ? voice_->frequency : voice_->sound->format.nSamplesPerSec;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(MixLock());
  DWORD s = 0;
  // A stopped buffer reports no bits at all, even if it was last played looping.
  if (voice_->playing) {
    s |= DSBSTATUS_PLAYING;
    if (voice_->looping) s |= DSBSTATUS_LOOPING;
    if (voice_->flags & DSBCAPS_LOCDEFER) s |= DSBSTATUS_LOCSOFTWARE;
  }
  *status = s;
  return DS_OK;
}

// Hands out pointers straight into the samples, as two regions when the range runs past the end.
// In 1000 bytes, 300 bytes at offset 900 give 100 bytes there and 200 from the start. Playback
// goes on meanwhile, and Unlock must follow to pass the written ranges on.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2,
                          LPDWORD n2, DWORD flags) {
  const char* call = "IDirectSoundBuffer::Lock";
  if (!p1 || !n1) {
    plat::LogFailure(call, "null first region");
    return DSERR_INVALIDPARAM;
  }
  if (flags & ~DWORD(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER)) {
    plat::LogFailure(call, "unknown flags 0x%X", flags);
    return DSERR_INVALIDPARAM;
  }
  Sound& s = *voice_->sound;
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    // Only the cursor needs the lock, which is let go before the caller starts writing.
    std::lock_guard<std::mutex> lock(MixLock());
    offset = WriteCursorLocked();
  }
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = s.size;
  // Checked after the flags have replaced offset and bytes. It also ensures that the subtraction
  // below cannot wrap.
  if (offset >= s.size || bytes == 0 || bytes > s.size) {
    plat::LogFailure(call, "%u bytes at %u in a buffer of %u", bytes, offset, s.size);
    return DSERR_INVALIDPARAM;
  }
  const DWORD first = std::min(bytes, s.size - offset);
  *p1 = s.bytes.get() + offset;
  *n1 = first;
  // A caller that passes no second pointer gets the first part only, and n1 tells how much that
  // is.
  if (p2) *p2 = bytes > first ? s.bytes.get() : nullptr;
  if (n2) *n2 = p2 && bytes > first ? bytes - first : 0;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  const char* call = "IDirectSoundBuffer::Play";
  // Priority has a meaning only for deferred buffers, so others must pass 0.
  if (reserved != 0 || (priority != 0 && !(voice_->flags & DSBCAPS_LOCDEFER))) {
    plat::LogFailure(call, "reserved %u / priority %u must be 0", reserved, priority);
    return DSERR_INVALIDPARAM;
  }
  const DWORD deferOnly = DSBPLAY_LOCSOFTWARE | DSBPLAY_TERMINATEBY_TIME |
                          DSBPLAY_TERMINATEBY_DISTANCE | DSBPLAY_TERMINATEBY_PRIORITY;
  if (flags & ~DWORD(DSBPLAY_LOOPING | DSBPLAY_LOCHARDWARE | deferOnly)) {
    plat::LogFailure(call, "unknown flags 0x%X", flags);
    return DSERR_INVALIDPARAM;
  }
  if (flags & DSBPLAY_LOCHARDWARE) {
    plat::LogFailure(call, "no hardware voices: DSBPLAY_LOCHARDWARE refused");
    return DSERR_CONTROLUNAVAIL;
  }
  // Software voices never run short, so the voice-management flags of a deferred buffer
  // never have to terminate anything.
  if ((flags & deferOnly) && !(voice_->flags & DSBCAPS_LOCDEFER)) {
    plat::LogFailure(call, "flags 0x%X need DSBCAPS_LOCDEFER", flags);
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> lock(MixLock());
  // Set on each call, so playing again without the flag ends the looping of a buffer that is
  // already running.
  voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
  voice_->playing = true;  // a playing buffer goes on from where it is
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  std::lock_guard<std::mutex> lock(MixLock());
  // The size itself is already out of range: the last valid position is one byte less.
  if (position >= voice_->sound->size) {
    plat::LogFailure("IDirectSoundBuffer::SetCurrentPosition", "%u is past the end (%u)",
                     position, voice_->sound->size);
    return DSERR_INVALIDPARAM;
  }
  // Rounds down to a whole frame: position 7 at an alignment of 4 gives frame 1. The fractional
  // part is cleared so that playback starts exactly there.
  voice_->frame = position / voice_->sound->format.nBlockAlign;
  voice_->frac = 0;
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX) {
  plat::LogFailure("IDirectSoundBuffer::SetFormat", "only the primary buffer has a settable format");
  return DSERR_INVALIDCALL;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  REQUIRE_CONTROL("IDirectSoundBuffer::SetVolume", DSBCAPS_CTRLVOLUME);
  // Refused values leave the volume as it was; nothing is clamped.
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
    plat::LogFailure("IDirectSoundBuffer::SetVolume", "%d out of range", volume);
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> lock(MixLock());
  voice_->volume = volume;
  // The gain is derived from both volume and pan, so each setter has to renew it under the same
  // lock.
  UpdateGainLocked(voice_.get());
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  REQUIRE_CONTROL("IDirectSoundBuffer::SetPan", DSBCAPS_CTRLPAN);
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
    plat::LogFailure("IDirectSoundBuffer::SetPan", "%d out of range", pan);
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> lock(MixLock());
  voice_->pan = pan;
  UpdateGainLocked(voice_.get());
  return DS_OK;
}

// DSBFREQUENCY_ORIGINAL is 0, below the allowed minimum, so it is let through separately. It is
// stored as it is and replaced by the format's rate where a rate is needed.
HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  REQUIRE_CONTROL("IDirectSoundBuffer::SetFrequency", DSBCAPS_CTRLFREQUENCY);
  if (frequency != DSBFREQUENCY_ORIGINAL &&
      (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
    plat::LogFailure("IDirectSoundBuffer::SetFrequency", "%u Hz out of range", frequency);
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> lock(MixLock());
  voice_->frequency = frequency;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  // Events are collected under the lock and fired after it is released, so a thread woken by one
  // does not at once run into a lock still held here.
  std::vector<HANDLE> fired;
  {
    std::lock_guard<std::mutex> lock(MixLock());
    StopLocked(voice_.get(), &fired);
  }
  Fire(fired);
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) {
  const Sound& s = *voice_->sound;
  // Regions are checked against the buffer and not against an earlier Lock, so a caller may report
  // a smaller part than it locked. The second region may be null.
  if (!p1 || !InBuffer(s, p1, n1) || (p2 && !InBuffer(s, p2, n2))) {
    plat::LogFailure("IDirectSoundBuffer::Unlock", "regions not from this buffer's Lock");
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard<std::mutex> lock(MixLock());
  Sound* sound = voice_->sound.get();
  // The pointers are turned back into byte offsets so that the resampled data can be brought up to
  // date for just the written ranges.
  UpdateResampledLocked(sound, uint32_t(static_cast<uint8_t*>(p1) - sound->bytes.get()), n1);
  if (p2) UpdateResampledLocked(sound, uint32_t(static_cast<uint8_t*>(p2) - sound->bytes.get()), n2);
  ++voice_->unlocks;
  // Stays set once another thread has fed the buffer.
  if (std::this_thread::get_id() != voice_->creator) voice_->fedByOtherThread = true;
  // The unlock count has changed, so threads waiting for new data are woken to look again.
  VoiceChanged().notify_all();
  return DS_OK;
}

HRESULT SoundBuffer::Restore() { return DS_OK; }  // software buffers are never lost

// Replaces the whole list, and a count of 0 clears it. Entries are checked into a local list
// first, so one bad entry leaves the old points in force.
HRESULT SoundBuffer::SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY points) {
  const char* call = "IDirectSoundNotify::SetNotificationPositions";
  if (count > 0 && !points) {
    plat::LogFailure(call, "%u positions but no array", count);
    return DSERR_INVALIDPARAM;
  }
  std::vector<NotifyPoint> list;
  for (DWORD i = 0; i < count; ++i) {
    const DSBPOSITIONNOTIFY& p = points[i];
    // DSBPN_OFFSETSTOP is a marker for the stop event and not a position, so it is exempt from the
    // size check.
    if ((p.dwOffset != DSBPN_OFFSETSTOP && p.dwOffset >= voice_->sound->size) ||
        !p.hEventNotify) {
      plat::LogFailure(call, "entry %u: offset %u or event %p invalid", i, p.dwOffset,
                       p.hEventNotify);
      return DSERR_INVALIDPARAM;
    }
    list.push_back({p.dwOffset, p.hEventNotify});
  }
  std::lock_guard<std::mutex> lock(MixLock());
  // Tested under the lock that Play also takes, so playback cannot start between this test and the
  // exchange of the list.
  if (voice_->playing) {
    plat::LogFailure(call, "the buffer is playing");
    return DSERR_INVALIDCALL;
  }
  voice_->notify = std::move(list);
  return DS_OK;
}

}  // namespace dsmix
