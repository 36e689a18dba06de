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
    if (step == (uint64_t(1) << 32) && uint32_t(pos) == 0) {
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
      for (uint64_t c = 0; c < count; ++c, ++i, pos += step) {
        const uint32_t g = uint32_t(pos >> 32);
        const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        const uint8_t* p = d + size_t(g - 1) * Channels * (Bits / 8);
        const float l = Cubic(Sample<Bits>(p, 0), Sample<Bits>(p, Channels),
                              Sample<Bits>(p, 2 * Channels), Sample<Bits>(p, 3 * Channels), t);
        float r = l;
        if constexpr (Channels == 2)
          r = Cubic(Sample<Bits>(p, 1), Sample<Bits>(p, 3), Sample<Bits>(p, 5),
                    Sample<Bits>(p, 7), t);
        acc[2 * i] += l * gl;
        acc[2 * i + 1] += r * gr;
      }
      continue;
    }
    const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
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
  for (size_t i = 0; i < size_t(frames) * 2; ++i) {
    float s = std::nearbyint(g_acc[i]);
    out[i] = int16_t(std::clamp(s, -32768.0f, 32767.0f));
  }
}

}  // namespace dsmix
