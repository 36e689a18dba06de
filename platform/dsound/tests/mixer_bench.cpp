// Mixing cost: one second of 32 voices into 44.1 kHz stereo, for several sets of voices:
// - MixedRates: 11,025 to 48,000 Hz, mono and stereo, 8 and 16 bits;
// - GameRates: what the game plays, 22,050 Hz mono effects (a few 8-bit and stereo ones)
//   beside two 44,100 Hz stereo music buffers;
// - GameRatesRetuned: the same with every effect's frequency moved 1 Hz, so that the
//   resampled copies made at unlock do not apply and the cubic runs on every sample;
// - DeviceRate: 32 voices at 44,100 Hz, the copy path: the reference.
// Some voices loop, the others start again each second; volumes are set. GameVsDeviceRate
// mixes a second of GameRates and a second of DeviceRate in turn and reports each median
// (the thread's processor time) and their ratio, so that both meet the same load of a
// shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dsound.h"
#include "dsound/mixer.h"

namespace {

// The virtual clock: no sound card, and nothing mixes behind the benchmark's back.
const bool g_env = [] { return setenv("STARGLADE_CLOCK", "virtual", 1) == 0; }();

enum class Set { MixedRates, GameRates, GameRatesRetuned, DeviceRate };

struct VoiceFormat {
  WORD channels, bits;
  DWORD rate;
};

VoiceFormat FormatOf(Set set, int i) {
  static const DWORD kRates[] = {11025, 22050, 32000, 44100, 48000};
  switch (set) {
    case Set::MixedRates:
      return {WORD(1 + i % 2), WORD(i % 4 == 3 ? 8 : 16), kRates[i % 5]};
    case Set::DeviceRate:
      return {WORD(1 + i % 2), WORD(i % 4 == 3 ? 8 : 16), 44100};
    case Set::GameRates:
    case Set::GameRatesRetuned:
      if (i < 2) return {2, 16, 44100};  // the music
      if (i % 8 == 3) return {1, 8, 22050};
      if (i % 8 == 5) return {2, 16, 22050};
      return {1, 16, 22050};
  }
  return {1, 16, 22050};
}

// 32 buffers of one set, filled, with volumes set; not playing.
struct Voices {
  std::vector<IDirectSoundBuffer*> buffers;
  void Play() {
    for (size_t i = 0; i < buffers.size(); ++i)
      buffers[i]->Play(0, 0, i % 3 == 0 ? 0 : DSBPLAY_LOOPING);
  }
  void Stop() {
    for (IDirectSoundBuffer* b : buffers) b->Stop();
  }
  ~Voices() {
    for (IDirectSoundBuffer* b : buffers) b->Release();
  }
};

bool MakeVoices(IDirectSound8* ds, Set set, Voices* out) {
  for (int i = 0; i < 32; ++i) {
    const VoiceFormat vf = FormatOf(set, i);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = vf.channels;
    f.wBitsPerSample = vf.bits;
    f.nSamplesPerSec = vf.rate;
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GLOBALFOCUS;
    d.dwBufferBytes = f.nAvgBytesPerSec / 2 + DWORD(i) * 64 * f.nBlockAlign;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    if (ds->CreateSoundBuffer(&d, &b, nullptr) != DS_OK) return false;
    out->buffers.push_back(b);
    void* p;
    DWORD n;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    for (DWORD k = 0; k < n; ++k) static_cast<uint8_t*>(p)[k] = uint8_t(k * 37 + i);
    b->Unlock(p, n, nullptr, 0);
    b->SetVolume(-(i * 150));
    if (set == Set::GameRatesRetuned && vf.rate != 44100) b->SetFrequency(vf.rate + 1);
  }
  return true;
}

// One second of output, in 512-frame blocks as the device callback mixes it.
void MixOneSecond() {
  static std::vector<int16_t> out(512 * 2);
  static std::vector<HANDLE> fired;
  std::lock_guard<std::mutex> lock(dsmix::MixLock());
  for (uint32_t done = 0; done < dsmix::kDeviceRate; done += 512) {
    uint32_t n = std::min<uint32_t>(512, dsmix::kDeviceRate - done);
    dsmix::MixLocked(out.data(), n, &fired, nullptr, true);
    fired.clear();
  }
  benchmark::DoNotOptimize(out.data());
}

IDirectSound8* OpenDevice() {
  IDirectSound8* ds = nullptr;
  if (DirectSoundCreate8(nullptr, &ds, nullptr) != DS_OK) return nullptr;
  if (ds->SetCooperativeLevel(reinterpret_cast<HWND>(0x10), DSSCL_PRIORITY) != DS_OK) {
    ds->Release();
    return nullptr;
  }
  return ds;
}

void MixOneSecondOf32Voices(benchmark::State& state, Set set) {
  IDirectSound8* ds = OpenDevice();
  if (!ds) {
    state.SkipWithError("no device");
    return;
  }
  {
    Voices voices;
    if (!MakeVoices(ds, set, &voices)) {
      state.SkipWithError("buffer creation failed");
    } else {
      for (auto _ : state) {
        // One-shots start again each round, so every voice plays for the whole second.
        voices.Play();
        MixOneSecond();
      }
    }
  }
  ds->Release();
}
BENCHMARK_CAPTURE(MixOneSecondOf32Voices, MixedRates, Set::MixedRates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixOneSecondOf32Voices, GameRates, Set::GameRates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixOneSecondOf32Voices, GameRatesRetuned, Set::GameRatesRetuned)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixOneSecondOf32Voices, DeviceRate, Set::DeviceRate)->Unit(benchmark::kMillisecond);

// This thread's processor time: on a shared machine the wall clock also counts the time
// other processes had the core.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The game's second against the copy path's, taken in turn: medians and their ratio.
void GameVsDeviceRate(benchmark::State& state) {
  IDirectSound8* ds = OpenDevice();
  if (!ds) {
    state.SkipWithError("no device");
    return;
  }
  {
    Voices game, device;
    if (!MakeVoices(ds, Set::GameRates, &game) || !MakeVoices(ds, Set::DeviceRate, &device)) {
      state.SkipWithError("buffer creation failed");
    } else {
      auto timeOne = [](Voices& v) {
        v.Play();
        const double t0 = ThreadCpuMs();
        MixOneSecond();
        const double t1 = ThreadCpuMs();
        v.Stop();
        return t1 - t0;
      };
      std::vector<double> gameMs, deviceMs;
      for (auto _ : state) {
        gameMs.push_back(timeOne(game));
        deviceMs.push_back(timeOne(device));
      }
      const double g = Median(gameMs), c = Median(deviceMs);
      state.counters["game_ms"] = g;
      state.counters["device_rate_ms"] = c;
      state.counters["ratio"] = c > 0 ? g / c : 0.0;
    }
  }
  ds->Release();
}
BENCHMARK(GameVsDeviceRate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
