// The output side of the mixer: the SDL audio device and its callback (real clock), or the
// virtual clock's listener, which mixes exactly the frames each advance covers on the
// advancing thread, so that cursors, notifications and the capture are deterministic.
#include <SDL.h>

#include <atomic>
#include <chrono>

#include "capture.h"
#include "mixer.h"
#include "plat.h"
#include "winbase.h"

namespace dsmix {
namespace {

constexpr uint32_t kBlockFrames = 512;  // 11.6 ms: the callback's size and the mixing step

std::mutex g_deviceLock;  // guards the fields below (never taken under MixLock)
int g_deviceRefs = 0;
SDL_AudioDeviceID g_device = 0;
bool g_listening = false;

std::mutex g_advanceLock;  // serialises virtual-clock advances
uint64_t g_originUs = 0;
uint64_t g_mixedFrames = 0;

std::atomic<HWND> g_focusWindow{nullptr};

bool Focused() {
  HWND w = g_focusWindow.load();
  return w == nullptr || plat::WindowFocused(w);
}

// Mixes one block (at most kBlockFrames) and hands it on: capture, events, feed waits.
void MixBlock(int16_t* out, uint32_t frames, bool waitForFeeds) {
  std::vector<HANDLE> fired;
  std::vector<FeedWait> feeds;
  const bool focused = Focused();
  {
    std::lock_guard<std::mutex> lock(MixLock());
    MixLocked(out, frames, &fired, waitForFeeds ? &feeds : nullptr, focused);
  }
  CaptureWrite(out, frames);
  Fire(fired);
  if (feeds.empty()) return;
  // The feeding thread was woken by the notification; under the virtual clock nothing
  // moves until it has written its part, however fast the clock is driven.
  std::unique_lock<std::mutex> lock(MixLock());
  for (const FeedWait& w : feeds) {
    Voice* v = w.voice.get();
    bool done = VoiceChanged().wait_for(lock, std::chrono::seconds(2), [&] {
      return v->unlocks != w.unlocks || !v->playing || v->released;
    });
    if (!done)
      plat::LogFailure("IDirectSoundNotify", "a fed buffer was not written within 2 s of its "
                       "notification; mixing on");
  }
}

void Callback(void*, Uint8* stream, int len) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  uint32_t frames = uint32_t(len) / 4;
  if (plat::Driver().virtualClock) {
    memset(stream, 0, size_t(len));  // the virtual clock's listener does the mixing
    return;
  }
  while (frames > 0) {
    uint32_t n = std::min(frames, kBlockFrames);
    MixBlock(out, n, false);
    out += size_t(n) * 2;
    frames -= n;
  }
}

void OnVirtualClock(void*, uint64_t nowUs) {
  std::lock_guard<std::mutex> advance(g_advanceLock);
  if (nowUs < g_originUs) return;
  const uint64_t target = (nowUs - g_originUs) * kDeviceRate / 1000000;
  int16_t block[kBlockFrames * 2];
  while (g_mixedFrames < target) {
    uint32_t n = uint32_t(std::min<uint64_t>(target - g_mixedFrames, kBlockFrames));
    MixBlock(block, n, true);
    g_mixedFrames += n;
  }
}

SDL_AudioDeviceID OpenSdlDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    plat::LogFailure("DirectSoundCreate8", "SDL audio: %s", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = int(kDeviceRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = Callback;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    plat::LogFailure("DirectSoundCreate8", "no audio device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(id, 0);
  return id;
}

}  // namespace

void Fire(const std::vector<HANDLE>& events) {
  for (HANDLE e : events)
    if (!SetEvent(e)) plat::LogFailure("IDirectSoundNotify", "event %p cannot be set", e);
}

void SetFocusWindow(HWND hwnd) {
  // The first focus query sets up the window module's state: do it here, on the caller's
  // thread, not on the audio thread.
  plat::WindowFocused(hwnd);
  g_focusWindow.store(hwnd);
}

bool AcquireDevice() {
  std::lock_guard<std::mutex> lock(g_deviceLock);
  if (g_deviceRefs > 0) {
    ++g_deviceRefs;
    return true;
  }
  const bool virtualClock = plat::Driver().virtualClock;
  g_device = OpenSdlDevice();
  // Under the virtual clock the mixer needs no sound card: it mixes on the clock's thread.
  if (g_device == 0 && !virtualClock) return false;
  CaptureStart(kDeviceRate);
  if (virtualClock) {
    std::lock_guard<std::mutex> advance(g_advanceLock);
    g_originUs = plat::NowUs();
    g_mixedFrames = 0;
    plat::AddClockListener(OnVirtualClock, nullptr);
    g_listening = true;
  }
  g_deviceRefs = 1;
  return true;
}

void ReleaseDevice() {
  std::lock_guard<std::mutex> lock(g_deviceLock);
  if (g_deviceRefs == 0 || --g_deviceRefs > 0) return;
  if (g_listening) {
    plat::RemoveClockListener(OnVirtualClock, nullptr);
    g_listening = false;
  }
  if (g_device) {
    SDL_CloseAudioDevice(g_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device = 0;
  }
  CaptureFlush();
}

void FlushCapture() { CaptureFlush(); }

}  // namespace dsmix
