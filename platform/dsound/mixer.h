// The software mixer behind DirectSound: the voices of all secondary buffers, mixed into
// the device's 16-bit stereo output by the SDL audio callback, or, under the virtual clock,
// by whichever thread advances that clock.
//
// Locking: one mutex (MixLock()) guards every Voice field and the voice list. Functions
// whose names end in "Locked" expect the caller to hold it; all others take it themselves.
// Events are signalled and the capture file is written only after the lock is released.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dsound.h"

namespace dsmix {

constexpr uint32_t kDeviceRate = 44100;  // the mixer's output: 16-bit stereo at this rate

// The samples of a buffer, shared by the buffer and its duplicates. The bytes are written by
// the owner between Lock and Unlock without the mix lock (as on Windows: the owner writes
// only where the play cursor is not).
struct Sound {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = 0;    // bytes
  uint32_t frames = 0;  // whole frames in size
  WAVEFORMATEX format{};
  // A buffer at a rate other than the device's keeps its samples resampled to the device
  // rate by the mixer's own cubic: entry k (channels floats) is the output at source
  // position k * step, for the positions whose four neighbours lie inside the buffer (the
  // others are mixed exactly). Kept up to date for each unlocked region, under MixLock();
  // a voice plays from it while it runs at the format's rate on those positions.
  std::vector<float> atDeviceRate;
  uint64_t step = 0;  // source frames per device frame, 32.32 fixed point
};

struct NotifyPoint {
  DWORD offset;  // byte offset, or DSBPN_OFFSETSTOP
  HANDLE event;
};

// The play state of one secondary buffer. Guarded by MixLock().
struct Voice {
  std::shared_ptr<Sound> sound;
  DWORD flags = 0;  // DSBCAPS_*
  bool playing = false;
  bool looping = false;
  bool released = false;  // its buffer object is gone
  uint32_t frame = 0;     // the play cursor in frames
  uint32_t frac = 0;      // and its fraction, in 2^-32 of a frame
  DWORD frequency = 0;    // 0: the format's rate
  LONG volume = 0;        // hundredths of a dB, DSBVOLUME_MIN..DSBVOLUME_MAX
  LONG pan = 0;           // DSBPAN_LEFT..DSBPAN_RIGHT
  float gainLeft = 1.0f, gainRight = 1.0f;  // from volume and pan
  std::vector<NotifyPoint> notify;
  // Hand-over to a feeding thread under the virtual clock (see AwaitFeedLocked).
  std::thread::id creator;
  bool fedByOtherThread = false;  // unlocked at least once on a thread other than creator's
  bool notifiedBefore = false;    // a position notification has fired
  uint64_t unlocks = 0;
};

std::mutex& MixLock();
// Signalled under MixLock() whenever a voice is unlocked, stopped or released.
std::condition_variable& VoiceChanged();

void AddVoiceLocked(const std::shared_ptr<Voice>& v);
void RemoveVoiceLocked(const Voice* v);
// Recomputes gainLeft/gainRight from volume and pan.
void UpdateGainLocked(Voice* v);
// Gives a new sound its resampled copy when its rate is not the device's (and the copy is
// not too large). Its samples must be silence or already written.
void PrepareResampledLocked(Sound* s);
// Brings the resampled copy up to date for the bytes [offset, offset + bytes) just written.
void UpdateResampledLocked(Sound* s, uint32_t offset, uint32_t bytes);
// Stops a voice; its DSBPN_OFFSETSTOP events are appended to fired.
void StopLocked(Voice* v, std::vector<HANDLE>* fired);
// Signals each event (SetEvent); call without the lock.
void Fire(const std::vector<HANDLE>& events);

// The master volume and pan of the primary buffer.
void SetMasterLocked(LONG volume, LONG pan);

// The output device, shared by every IDirectSound8 object: opened by the first, closed with
// the last. False when no device can be opened with the real clock.
bool AcquireDevice();
void ReleaseDevice();

// A voice that fired a position notification and is fed by another thread: under the
// virtual clock the mixer waits for its next Unlock before mixing on (see output.cpp).
struct FeedWait {
  std::shared_ptr<Voice> voice;
  uint64_t unlocks;  // the voice's unlock count when the notification fired
};

// Mixes frames of output into out (interleaved stereo) from every playing voice and
// advances them; events of the notifications passed are appended to fired, fed voices that
// fired to feeds (when not null). Voices without global or sticky focus are silent (but
// move on) while the application's window lacks the focus.
void MixLocked(int16_t* out, uint32_t frames, std::vector<HANDLE>* fired,
               std::vector<FeedWait>* feeds, bool focused);

// The window of the cooperative level, whose focus decides which voices sound.
void SetFocusWindow(HWND hwnd);

// Tests: writes the capture file's header so that the file can be read now.
void FlushCapture();

// The dB scale: hundredths of a decibel to an amplitude factor (DSBVOLUME_MIN is silence).
float GainFromHundredthsDb(LONG v);

}  // namespace dsmix
