// Mixing cost: one second of 32 voices (mixed rates and formats, some looping, volumes set)
// into 44.1 kHz stereo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "dsound.h"
#include "dsound/mixer.h"

namespace {

// The virtual clock: no sound card, and nothing mixes behind the benchmark's back.
const bool g_env = [] { return setenv("STARGLADE_CLOCK", "virtual", 1) == 0; }();

void MixOneSecondOf32Voices(benchmark::State& state) {
  IDirectSound8* ds = nullptr;
  if (DirectSoundCreate8(nullptr, &ds, nullptr) != DS_OK ||
      ds->SetCooperativeLevel(reinterpret_cast<HWND>(0x10), DSSCL_PRIORITY) != DS_OK) {
    state.SkipWithError("no device");
    return;
  }
  const DWORD rates[] = {11025, 22050, 32000, 44100, 48000};
  std::vector<IDirectSoundBuffer*> voices;
  for (int i = 0; i < 32; ++i) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(1 + i % 2);
    f.wBitsPerSample = i % 4 == 3 ? 8 : 16;
    f.nSamplesPerSec = rates[i % 5];
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    d.dwBufferBytes = f.nAvgBytesPerSec / 2 + DWORD(i) * 64 * f.nBlockAlign;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&d, &b, nullptr);
    void* p;
    DWORD n;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    for (DWORD k = 0; k < n; ++k) static_cast<uint8_t*>(p)[k] = uint8_t(k * 37 + i);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(-(i * 150));
    b->Play(0, 0, i % 3 == 0 ? 0 : DSBPLAY_LOOPING);
    voices.push_back(b);
  }
  std::vector<int16_t> out(512 * 2);
  std::vector<HANDLE> fired;
  for (auto _ : state) {
    // One-shots start again each round, so every voice plays for the whole second.
    for (size_t i = 0; i < voices.size(); i += 3) voices[i]->Play(0, 0, 0);
    std::lock_guard<std::mutex> lock(dsmix::MixLock());
    for (uint32_t done = 0; done < dsmix::kDeviceRate; done += 512) {
      uint32_t n = std::min<uint32_t>(512, dsmix::kDeviceRate - done);
      dsmix::MixLocked(out.data(), n, &fired, nullptr, true);
      fired.clear();
    }
    benchmark::DoNotOptimize(out.data());
  }
  for (IDirectSoundBuffer* b : voices) b->Release();
  ds->Release();
}
BENCHMARK(MixOneSecondOf32Voices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
