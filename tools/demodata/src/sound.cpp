/*
 * Turns float sample buffers into RIFF/WAVE bytes and supplies the oscillator, pitch, filter and
 * level helpers that shape a buffer first. Normalize and EdgeFade change a buffer in place, while
 * EncodeWave only reads it, clamping and rounding each sample as it writes. Level changes
 * therefore belong before encoding: a sample still outside -1..1 at that point is clipped.
 */
#include "sound.hpp"

#include <algorithm>
#include <cmath>

namespace dd {

namespace {
constexpr float kTwoPi = 6.2831853f;
}

Bytes EncodeWave(const Pcm& pcm, int bits, const std::string& extraId, const Bytes& extraBody) {
  int bytesPer = bits / 8;
  std::uint32_t dataSize = static_cast<std::uint32_t>(pcm.samples.size() * bytesPer);
  // An odd body gets a pad byte, so 27 bytes take 8 + 27 + 1 = 36.
  std::uint32_t extraSize = extraId.empty() ? 0 : static_cast<std::uint32_t>(8 + extraBody.size() + (extraBody.size() & 1));
  Bytes b;
  PutText(b, "RIFF");
  // Counts everything after this field: 100 mono 16-bit samples with no extra chunk give 4 + 24 +
  // 8 + 200 = 236.
  PutU32(b, 4 + (8 + 16) + extraSize + 8 + dataSize + (dataSize & 1));
  PutText(b, "WAVE");
  PutText(b, "fmt ");
  PutU32(b, 16);
  PutU16(b, 1);  // PCM
  PutU16(b, static_cast<unsigned>(pcm.channels));
  PutU32(b, static_cast<std::uint32_t>(pcm.rate));
  PutU32(b, static_cast<std::uint32_t>(pcm.rate * pcm.channels * bytesPer));
  PutU16(b, static_cast<unsigned>(pcm.channels * bytesPer));
  PutU16(b, static_cast<unsigned>(bits));
  if (!extraId.empty()) {
    PutText(b, extraId);
    PutU32(b, static_cast<std::uint32_t>(extraBody.size()));
    b.insert(b.end(), extraBody.begin(), extraBody.end());
    if (extraBody.size() & 1) PutU8(b, 0);
  }
  PutText(b, "data");
  PutU32(b, dataSize);
  for (float s : pcm.samples) {
    float c = std::clamp(s, -1.0f, 1.0f);
    if (bits == 8) {
      // Silence sits at 128; -1 becomes 1 and +1 becomes 255.
      PutU8(b, static_cast<unsigned>(std::lround(c * 127.0f) + 128));
    } else {
      PutU16(b, static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f)))));
    }
  }
  if (dataSize & 1) PutU8(b, 0);
  return b;
}

void SaveWave(Output& out, const std::string& path, const Pcm& pcm, int bits) {
  out.Write(path, EncodeWave(pcm, bits));
}

LowPass::LowPass(float cutoff, int rate) { SetCutoff(cutoff, rate); }

void LowPass::SetCutoff(float cutoff, int rate) {
  // The 1 Hz floor keeps a_ above zero. The filter's output y_ is left alone, so a sweep continues
  // smoothly.
  a_ = 1.0f - std::exp(-kTwoPi * std::max(cutoff, 1.0f) / static_cast<float>(rate));
}

float Osc(int shape, float phase) {
  float p = phase - std::floor(phase);
  switch (shape) {
    case 0: return std::sin(kTwoPi * p);
    case 1: return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
    case 2: return 2 * p - 1;
    case 3: return p < 0.5f ? 1.0f : -1.0f;
    default: return p < 0.25f ? 1.0f : -1.0f;
  }
}

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

void Normalize(Pcm& pcm, float peak) {
  float m = 0;
  for (float s : pcm.samples) m = std::max(m, std::fabs(s));
  // A silent or empty buffer would divide by zero below.
  if (m <= 0) return;
  for (float& s : pcm.samples) s *= peak / m;
}

void EdgeFade(Pcm& pcm, float ms) {
  // Capping at half the frames keeps the two fades from overlapping.
  size_t n = std::min(pcm.Frames() / 2, static_cast<size_t>(pcm.rate * ms / 1000.0f));
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / n;
    for (int c = 0; c < pcm.channels; ++c) {
      pcm.samples[i * pcm.channels + c] *= g;
      pcm.samples[(pcm.Frames() - 1 - i) * pcm.channels + c] *= g;
    }
  }
}

}  // namespace dd
