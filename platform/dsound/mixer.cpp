// Mixing: every playing voice resampled to the device rate (cubic interpolation), its
// volume and pan applied, summed in float and saturated to 16 bits.
#include "mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsmix {
namespace {

std::vector<std::shared_ptr<Voice>> g_voices;
std::vector<float> g_acc;
float g_masterLeft = 1.0f, g_masterRight = 1.0f;

// Left and right factors of a pan: the far side is attenuated by |pan| hundredths of a dB.
void PanGains(LONG pan, float* left, float* right) {
  *left = pan > 0 ? GainFromHundredthsDb(-pan) : 1.0f;
  *right = pan < 0 ? GainFromHundredthsDb(pan) : 1.0f;
}

template <int Bits>
inline float Sample(const uint8_t* d, uint32_t index) {
  if constexpr (Bits == 16) {
    int16_t s;
    memcpy(&s, d + size_t(index) * 2, 2);
    return float(s);
  } else {
    return (float(d[index]) - 128.0f) * 256.0f;
  }
}

// Catmull-Rom interpolation between y1 and y2 at t in [0, 1); exactly y1 at t = 0.
inline float Cubic(float y0, float y1, float y2, float y3, float t) {
  return y1 + 0.5f * t * (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 +
                                         t * (3.0f * (y1 - y2) + y3 - y0)));
}

constexpr uint64_t kWholeFrame = uint64_t(1) << 32;
// The largest resampled copy kept (floats): 32 MB, about 95 s of stereo at the device rate.
constexpr uint64_t kMaxResampledFloats = uint64_t(1) << 23;

inline float FractionOf(uint64_t pos) { return float(uint32_t(pos)) * (1.0f / 4294967296.0f); }

// One channel at pos, whose four neighbours (frames f - 1 to f + 2) lie inside the buffer.
template <int Bits, int Channels>
inline float InteriorAt(const uint8_t* d, uint64_t pos, int ch) {
  const uint8_t* p = d + size_t(uint32_t(pos >> 32) - 1) * Channels * (Bits / 8);
  return Cubic(Sample<Bits>(p, ch), Sample<Bits>(p, Channels + ch),
               Sample<Bits>(p, 2 * Channels + ch), Sample<Bits>(p, 3 * Channels + ch),
               FractionOf(pos));
}

// One channel at count positions from pos on, step apart, added to acc (stereo frames)
// with gain g, for both sides of a mono voice. The neighbours are gathered first, then the
// cubic runs over whole blocks of plain arrays: a loop without branches that the compiler
// turns into vector code.
constexpr int kBlock = 64;

// A sample as a whole number: Sample() is this times SampleScale().
template <int Bits>
inline int32_t RawSample(const uint8_t* d, uint32_t index) {
  if constexpr (Bits == 16) {
    int16_t s;
    memcpy(&s, d + size_t(index) * 2, 2);
    return s;
  } else {
    return int32_t(d[index]) - 128;
  }
}
template <int Bits>
constexpr float SampleScale() { return Bits == 16 ? 1.0f : 256.0f; }

template <int Bits, int Channels>
void InteriorBlockAdd(const uint8_t* __restrict d, uint64_t pos, uint64_t step, int count,
                      int ch, float* __restrict acc, float gl, float gr) {
  alignas(32) int32_t i0[kBlock], i1[kBlock], i2[kBlock], i3[kBlock];
  alignas(32) float t[kBlock], out[kBlock];
  for (int c = 0; c < count; ++c, pos += step) {
    const uint8_t* p = d + size_t(uint32_t(pos >> 32) - 1) * Channels * (Bits / 8);
    i0[c] = RawSample<Bits>(p, ch);
    i1[c] = RawSample<Bits>(p, Channels + ch);
    i2[c] = RawSample<Bits>(p, 2 * Channels + ch);
    i3[c] = RawSample<Bits>(p, 3 * Channels + ch);
    t[c] = FractionOf(pos);
  }
  for (int c = count; c < kBlock; ++c) i0[c] = i1[c] = i2[c] = i3[c] = 0, t[c] = 0.0f;
  constexpr float k = SampleScale<Bits>();
  for (int c = 0; c < kBlock; ++c)
    out[c] = Cubic(float(i0[c]) * k, float(i1[c]) * k, float(i2[c]) * k, float(i3[c]) * k, t[c]);
  if (Channels == 1) {
    for (int c = 0; c < count; ++c) {
      acc[2 * c] += out[c] * gl;
      acc[2 * c + 1] += out[c] * gr;
    }
  } else {
    const float g = ch == 0 ? gl : gr;
    for (int c = 0; c < count; ++c) acc[2 * c + ch] += out[c] * g;
  }
}

// Entries [k0, kEnd) of a sound's resampled copy, from its samples.
template <int Bits, int Channels>
void ResampleEntries(Sound* s, uint64_t k0, uint64_t kEnd) {
  const uint8_t* d = s->bytes.get();
  float* out = s->atDeviceRate.data();
  for (uint64_t k = k0; k < kEnd; ++k)
    for (int ch = 0; ch < Channels; ++ch)
      out[k * Channels + ch] = InteriorAt<Bits, Channels>(d, k * s->step, ch);
}

// One voice's contribution to acc (frames × 2 floats). Returns the frames the cursor moved
// (counting wraps); sets *ended when a one-shot reached its end.
template <int Bits, int Channels>
uint64_t MixVoiceLocked(Voice* v, float* __restrict acc, uint32_t frames, float gl, float gr, bool* ended) {
  const Sound& s = *v->sound;
  const uint8_t* __restrict d = s.bytes.get();
  const uint32_t n = s.frames;
  const uint32_t rate = v->frequency ? v->frequency : s.format.nSamplesPerSec;
  const uint64_t step = (uint64_t(rate) << 32) / kDeviceRate;
  const uint64_t end = uint64_t(n) << 32;
  const bool loop = v->looping;
  // The resampled copy serves while the voice runs at the rate it was made for.
  const float* __restrict resampled =
      !s.atDeviceRate.empty() && step == s.step ? s.atDeviceRate.data() : nullptr;
  const uint64_t startPos = (uint64_t(v->frame) << 32) | v->frac;
  uint64_t pos = startPos;
  uint64_t wrapped = 0;  // whole buffers passed
  // A neighbour of the current frame, wrapped on a looping voice, silent past the ends.
  auto at = [&](int64_t k, int ch) -> float {
    if (k < 0 || k >= int64_t(n)) {
      if (!loop) return 0.0f;
      k = ((k % int64_t(n)) + n) % n;
    }
    return Sample<Bits>(d, uint32_t(k) * Channels + ch);
  };
  uint32_t i = 0;
  while (i < frames) {
    const uint32_t f = uint32_t(pos >> 32);
    if (step == kWholeFrame && uint32_t(pos) == 0) {
      // At the device's rate on a whole frame: the samples as they are, up to the end.
      uint32_t count = std::min(frames - i, n - f);
      const uint8_t* p = d + size_t(f) * Channels * (Bits / 8);
      for (uint32_t c = 0; c < count; ++c, ++i) {
        const float l = Sample<Bits>(p, c * Channels);
        const float r = Channels == 2 ? Sample<Bits>(p, c * Channels + 1) : l;
        acc[2 * i] += l * gl;
        acc[2 * i + 1] += r * gr;
      }
      pos += uint64_t(count) << 32;
      if (pos >= end) {
        if (!loop) {
          *ended = true;
          v->frame = 0;
          v->frac = 0;
          return n - (startPos >> 32) + wrapped * n;
        }
        wrapped += pos / end;
        pos %= end;
      }
      continue;
    }
    if (f >= 1 && uint64_t(f) + 3 <= n) {
      // Frames whose four neighbours all lie inside the buffer: no checks per sample.
      const uint64_t safeEnd = uint64_t(n - 2) << 32;  // first position needing a check
      uint64_t count = (safeEnd - pos + step - 1) / step;
      if (count > frames - i) count = frames - i;
      if (resampled && pos % step == 0) {
        // On the copy's grid: its entries are what the cubic below would give.
        const float* __restrict p = resampled + (pos / step) * Channels;
        for (uint64_t c = 0; c < count; ++c) {
          const float l = p[c * Channels];
          const float r = Channels == 2 ? p[c * Channels + 1] : l;
          acc[2 * (i + c)] += l * gl;
          acc[2 * (i + c) + 1] += r * gr;
        }
        i += uint32_t(count);
        pos += count * step;
        continue;
      }
      for (uint64_t c = 0; c < count;) {
        const int block = int(std::min<uint64_t>(kBlock, count - c));
        for (int ch = 0; ch < Channels; ++ch)
          InteriorBlockAdd<Bits, Channels>(d, pos, step, block, ch, acc + 2 * i, gl, gr);
        c += uint64_t(block);
        i += uint32_t(block);
        pos += uint64_t(block) * step;
      }
      continue;
    }
    const float t = FractionOf(pos);
    float out[2];
    for (int ch = 0; ch < Channels; ++ch)
      out[ch] = Cubic(at(int64_t(f) - 1, ch), Sample<Bits>(d, f * Channels + ch),
                      at(int64_t(f) + 1, ch), at(int64_t(f) + 2, ch), t);
    if (Channels == 1) out[1] = out[0];
    acc[2 * i] += out[0] * gl;
    acc[2 * i + 1] += out[1] * gr;
    ++i;
    pos += step;
    if (pos >= end) {
      if (!loop) {
        *ended = true;
        v->frame = 0;
        v->frac = 0;
        return n - (startPos >> 32) + wrapped * n;
      }
      wrapped += pos / end;
      pos %= end;
    }
  }
  v->frame = uint32_t(pos >> 32);
  v->frac = uint32_t(pos);
  return wrapped * n + (pos >> 32) - (startPos >> 32);
}

// Appends the events of the notification points the cursor reached while moving passed
// frames forward from startFrame. A point fires when the cursor arrives at its frame.
void CollectPassedLocked(const Voice* v, uint32_t startFrame, uint64_t passed, bool ended,
                         std::vector<HANDLE>* fired, bool* firedPosition) {
  const uint32_t n = v->sound->frames;
  const uint32_t align = v->sound->format.nBlockAlign;
  for (const NotifyPoint& p : v->notify) {
    if (p.offset == DSBPN_OFFSETSTOP) {
      if (ended) fired->push_back(p.event);
      continue;
    }
    uint32_t pf = p.offset / align;
    uint64_t dist = (uint64_t(pf) + n - startFrame) % n;
    if (dist == 0) dist = n;
    if (dist <= passed) {
      fired->push_back(p.event);
      *firedPosition = true;
    }
  }
}

}  // namespace

std::mutex& MixLock() {
  static std::mutex m;
  return m;
}

std::condition_variable& VoiceChanged() {
  static std::condition_variable cv;
  return cv;
}

float GainFromHundredthsDb(LONG v) {
  if (v <= DSBVOLUME_MIN) return 0.0f;
  if (v >= 0) return 1.0f;
  return float(std::pow(10.0, double(v) / 2000.0));
}

void AddVoiceLocked(const std::shared_ptr<Voice>& v) { g_voices.push_back(v); }

void RemoveVoiceLocked(const Voice* v) {
  g_voices.erase(std::remove_if(g_voices.begin(), g_voices.end(),
                                [&](const std::shared_ptr<Voice>& p) { return p.get() == v; }),
                 g_voices.end());
}

void UpdateGainLocked(Voice* v) {
  float l, r;
  PanGains(v->pan, &l, &r);
  const float g = GainFromHundredthsDb(v->volume);
  v->gainLeft = g * l;
  v->gainRight = g * r;
}

void SetMasterLocked(LONG volume, LONG pan) {
  float l, r;
  PanGains(pan, &l, &r);
  const float g = GainFromHundredthsDb(volume);
  g_masterLeft = g * l;
  g_masterRight = g * r;
}

void PrepareResampledLocked(Sound* s) {
  s->atDeviceRate.clear();
  s->step = 0;
  if (s->format.nSamplesPerSec == kDeviceRate || s->frames < 4) return;
  const uint64_t step = (uint64_t(s->format.nSamplesPerSec) << 32) / kDeviceRate;
  const uint64_t entries = ((uint64_t(s->frames) << 32) + step - 1) / step;
  if (entries * s->format.nChannels > kMaxResampledFloats) return;  // mixed exactly
  s->step = step;
  s->atDeviceRate.assign(size_t(entries) * s->format.nChannels, 0.0f);  // silence
}

void UpdateResampledLocked(Sound* s, uint32_t offset, uint32_t bytes) {
  if (s->atDeviceRate.empty() || bytes == 0) return;
  const uint32_t align = s->format.nBlockAlign;
  const int64_t a = offset / align;                                    // frames written:
  const int64_t b = (int64_t(offset) + bytes + align - 1) / align;    // [a, b)
  // The entries on frames a - 2 to b read them; only frames 1 to n - 3 have entries.
  const int64_t lo = std::max<int64_t>(1, a - 2);
  const int64_t hi = std::min<int64_t>(int64_t(s->frames) - 3, b);
  if (lo > hi) return;
  const uint64_t k0 = ((uint64_t(lo) << 32) + s->step - 1) / s->step;
  const uint64_t kEnd = ((uint64_t(hi + 1) << 32) + s->step - 1) / s->step;
  const bool stereo = s->format.nChannels == 2;
  if (s->format.wBitsPerSample == 16)
    stereo ? ResampleEntries<16, 2>(s, k0, kEnd) : ResampleEntries<16, 1>(s, k0, kEnd);
  else
    stereo ? ResampleEntries<8, 2>(s, k0, kEnd) : ResampleEntries<8, 1>(s, k0, kEnd);
}

void StopLocked(Voice* v, std::vector<HANDLE>* fired) {
  if (!v->playing) return;
  v->playing = false;
  for (const NotifyPoint& p : v->notify)
    if (p.offset == DSBPN_OFFSETSTOP) fired->push_back(p.event);
  VoiceChanged().notify_all();
}

void MixLocked(int16_t* out, uint32_t frames, std::vector<HANDLE>* fired,
               std::vector<FeedWait>* feeds, bool focused) {
  g_acc.assign(size_t(frames) * 2, 0.0f);
  for (const std::shared_ptr<Voice>& vp : g_voices) {
    Voice* v = vp.get();
    if (!v->playing || v->sound->frames == 0) continue;
    const bool audible = focused || (v->flags & (DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS));
    const float gl = audible ? v->gainLeft * g_masterLeft : 0.0f;
    const float gr = audible ? v->gainRight * g_masterRight : 0.0f;
    const uint32_t start = v->frame;
    bool ended = false;
    uint64_t passed;
    const WAVEFORMATEX& f = v->sound->format;
    if (f.wBitsPerSample == 16)
      passed = f.nChannels == 2 ? MixVoiceLocked<16, 2>(v, g_acc.data(), frames, gl, gr, &ended)
                                : MixVoiceLocked<16, 1>(v, g_acc.data(), frames, gl, gr, &ended);
    else
      passed = f.nChannels == 2 ? MixVoiceLocked<8, 2>(v, g_acc.data(), frames, gl, gr, &ended)
                                : MixVoiceLocked<8, 1>(v, g_acc.data(), frames, gl, gr, &ended);
    bool firedPosition = false;
    CollectPassedLocked(v, start, passed, ended, fired, &firedPosition);
    if (ended) {
      // A one-shot that reached its end stops with the cursor back at the start.
      v->playing = false;
      VoiceChanged().notify_all();
    }
    // A buffer is fed when another thread writes it after notifications, or, at its first
    // notification, when it was written at all (the feeder's first write is yet to come).
    if (firedPosition && feeds &&
        (v->fedByOtherThread || (!v->notifiedBefore && v->unlocks > 0)))
      feeds->push_back({vp, v->unlocks});
    if (firedPosition) v->notifiedBefore = true;
  }
  // Saturated, then rounded to the nearest (ties to even, as nearbyint): adding and taking
  // away 1.5 × 2^23 leaves a float of this range on a whole number, without a library call.
  const float* acc = g_acc.data();
  for (size_t i = 0; i < size_t(frames) * 2; ++i) {
    const float s = std::clamp(acc[i], -32768.0f, 32767.0f);
    out[i] = int16_t((s + 12582912.0f) - 12582912.0f);
  }
}

}  // namespace dsmix
