// Sample buffers, a few synthesis helpers and the RIFF/WAVE encoder. Samples are floats
// in -1..1, interleaved when there are two channels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output.hpp"

namespace dd {

struct Pcm {
  int rate = 22050;
  int channels = 1;
  std::vector<float> samples;  // frames x channels
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// A PCM RIFF/WAVE file: "fmt " directly after "WAVE" (16 bytes, no extra size), an optional
// chunk between it and "data" (pass its id and body), 8-bit unsigned or 16-bit signed samples.
Bytes EncodeWave(const Pcm& pcm, int bits, const std::string& extraId = "", const Bytes& extraBody = {});
void SaveWave(Output& out, const std::string& path, const Pcm& pcm, int bits = 16);

// A deterministic noise source (a fixed linear congruential generator).
class NoiseGen {
 public:
  explicit NoiseGen(std::uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(state_)) / 2147483648.0f;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass filter; cutoff in Hz.
class LowPass {
 public:
  LowPass(float cutoff, int rate);
  float operator()(float x) {
    y_ += a_ * (x - y_);
    return y_;
  }
  void SetCutoff(float cutoff, int rate);

 private:
  float a_ = 1, y_ = 0;
};

float Osc(int shape, float phase);  // 0 sine, 1 triangle, 2 saw, 3 square, 4 pulse 25%
float MidiHz(float note);
// Scales the buffer so its peak is the given level.
void Normalize(Pcm& pcm, float peak);
// Fades the first and last ms so a one-shot starts and ends at silence.
void EdgeFade(Pcm& pcm, float ms);

}  // namespace dd
