// The sound effects: the stage's sixteen slots in DATA/sound and the result scene's five in
// DATA/sound/result. Mostly 22050 Hz mono 16-bit; a few other formats the reader takes
// (8-bit, 44100 Hz, stereo) and one file with a LIST chunk before "data". Looping effects
// (rumble, jet, ticking, shimmer) are built to join seamlessly.
#include <cmath>
#include <functional>
#include <string>

#include "generators.hpp"
#include "sound.hpp"

namespace dd {

namespace {

constexpr float kTwoPi = 6.2831853f;

Pcm Mono(float seconds, int rate, const std::function<float(float, int)>& f) {
  Pcm p;
  p.rate = rate;
  p.channels = 1;
  size_t n = static_cast<size_t>(seconds * rate);
  p.samples.resize(n);
  for (size_t i = 0; i < n; ++i) p.samples[i] = f(static_cast<float>(i) / rate, static_cast<int>(i));
  return p;
}

// An explosion: filtered noise whose cutoff and level fall, over a low thump.
Pcm Explosion(float seconds, int rate, float thumpHz, float brightness, std::uint32_t seed) {
  NoiseGen noise(seed);
  LowPass lp(4000, rate), lp2(4000, rate);
  float phase = 0;
  Pcm p = Mono(seconds, rate, [&](float t, int) {
    float k = t / seconds;
    lp.SetCutoff(200 + brightness * 5000 * std::exp(-t * 6), rate);
    lp2.SetCutoff(150 + brightness * 3000 * std::exp(-t * 4), rate);
    float n = lp2(lp(noise.Next()));
    float env = std::exp(-t * 4.5f / seconds) * (1 - k) * std::min(1.0f, t * 400);
    phase += (thumpHz * (1 + 2 * std::exp(-t * 12))) / rate;
    float thump = std::sin(kTwoPi * phase) * std::exp(-t * 7);
    float crackle = (noise.Next() > 0.995f - 0.01f * std::exp(-t * 3)) ? 0.6f * std::exp(-t * 3) : 0;
    return (n * 2.2f + thump * 0.8f + crackle) * env;
  });
  Normalize(p, 0.9f);
  EdgeFade(p, 3);
  return p;
}

// A loop of length seconds: a signal made of whole cycles of its parts joins at the end.
Pcm Rumble(float seconds, int rate) {
  // Low noise built from sine partials whose periods divide the loop, so the loop is seamless.
  Pcm p = Mono(seconds, rate, [&](float t, int) {
    float s = 0;
    for (int k = 1; k <= 40; ++k) {
      float f = k * 1.0f / seconds * 2;  // harmonics of the loop
      if (f > 140) break;
      float ph = static_cast<float>((std::uint32_t)(k * 2654435761u) % 1000) / 1000.0f;
      s += std::sin(kTwoPi * (f * t + ph)) / std::sqrt(static_cast<float>(k));
    }
    float pulse = 0.6f + 0.4f * std::sin(kTwoPi * t * 4 / seconds);
    return s * pulse;
  });
  Normalize(p, 0.8f);
  return p;
}

Pcm Tones(float seconds, int rate, const std::function<float(float)>& freq, int shape,
          const std::function<float(float)>& env) {
  float phase = 0;
  return Mono(seconds, rate, [&](float t, int) {
    phase += freq(t) / rate;
    return Osc(shape, phase) * env(t);
  });
}

Bytes ListInfo() {
  // A LIST/INFO chunk with a name and a comment (no letter d, so nothing in it resembles the
  // data tag the reader scans for).
  Bytes b;
  PutText(b, "INFO");
  auto sub = [&b](const char* id, const std::string& text) {
    PutText(b, id);
    std::uint32_t n = static_cast<std::uint32_t>(text.size() + 1);
    PutU32(b, n);
    PutText(b, text);
    PutU8(b, 0);
    if (n & 1) PutU8(b, 0);
  };
  sub("INAM", "kaifuku");
  sub("ICMT", "heal chime");
  return b;
}

}  // namespace

void WriteSoundEffects(Output& out) {
  const std::string dir = "DATA/sound/";
  const int r = 22050;

  // 0 bom: the missile's blast.
  SaveWave(out, dir + "bom.wav", Explosion(0.9f, r, 70, 0.8f, 11));
  // 1 gun2: the player's gun, a burst of four shots (replayed while the trigger is held).
  {
    NoiseGen n(12);
    LowPass lp(3000, r);
    Pcm p = Mono(0.36f, r, [&](float t, int) {
      float local = std::fmod(t, 0.09f);
      float env = std::exp(-local * 60);
      return (lp(n.Next()) * 1.5f + std::sin(kTwoPi * 180 * local) * std::exp(-local * 90)) * env;
    });
    Normalize(p, 0.8f);
    EdgeFade(p, 2);
    SaveWave(out, dir + "gun2.wav", p);
  }
  // 2 explodes: a mid explosion (also looped through the first boss's death).
  SaveWave(out, dir + "explodes.wav", Explosion(1.3f, r, 55, 0.7f, 13));
  // 3 explode2: the big one, at 44100 Hz.
  SaveWave(out, dir + "explode2.wav", Explosion(2.4f, 44100, 40, 1.0f, 14));
  // 4 gun_hit: a metallic ping.
  {
    Pcm p = Mono(0.18f, r, [](float t, int) {
      return (std::sin(kTwoPi * 1800 * t) * 0.6f + std::sin(kTwoPi * 2630 * t) * 0.4f) * std::exp(-t * 30);
    });
    EdgeFade(p, 1);
    SaveWave(out, dir + "gun_hit.wav", p);
  }
  // 5 kaifuku: the heal chime, a rising arpeggio; written with a LIST chunk before "data".
  {
    const float notes[] = {72, 76, 79, 84, 88};
    Pcm p = Mono(0.9f, r, [&](float t, int) {
      float s = 0;
      for (int i = 0; i < 5; ++i) {
        float start = i * 0.08f;
        if (t < start) continue;
        float lt = t - start;
        s += std::sin(kTwoPi * MidiHz(notes[i]) * lt) * std::exp(-lt * 5) * 0.35f;
        s += std::sin(kTwoPi * MidiHz(notes[i] + 12) * lt) * std::exp(-lt * 9) * 0.12f;
      }
      return s;
    });
    Normalize(p, 0.8f);
    EdgeFade(p, 2);
    out.Write(dir + "kaifuku.wav", EncodeWave(p, 16, "LIST", ListInfo()));
  }
  // 6 missilefire: a whoosh, band of noise sweeping up.
  {
    NoiseGen n(16);
    LowPass lp(500, r), hp(200, r);
    Pcm p = Mono(0.8f, r, [&](float t, int) {
      lp.SetCutoff(600 + 5000 * t, r);
      float x = lp(n.Next());
      float y = x - hp(x);
      return y * std::min(1.0f, t * 30) * std::exp(-t * 3);
    });
    Normalize(p, 0.8f);
    EdgeFade(p, 3);
    SaveWave(out, dir + "missilefire.wav", p);
  }
  // 7 shake: the boss's rumble, a seamless 2-second loop.
  SaveWave(out, dir + "shake.wav", Rumble(2.0f, r));
  // 8 z1bom: the small fighter's self-destruct.
  SaveWave(out, dir + "z1bom.wav", Explosion(0.8f, r, 90, 0.9f, 18));
  // 9 z1charge: the fuse, a whine rising over half a second.
  SaveWave(out, dir + "z1charge.wav",
           Tones(0.55f, r, [](float t) { return 300 + 2400 * t * t; }, 4,
                 [](float t) { return 0.5f * std::min(1.0f, t * 40) * (0.6f + 0.4f * std::sin(kTwoPi * 30 * t)); }));
  // 10 pingpong: the damage alarm, two tones, 8-bit.
  SaveWave(out, dir + "pingpong.wav",
           Tones(0.5f, r, [](float t) { return t < 0.25f ? 1318.5f : 987.8f; }, 1,
                 [](float t) { float l = std::fmod(t, 0.25f); return 0.7f * std::exp(-l * 10) * std::min(1.0f, l * 300); }),
           8);
  // 11 jet: the boost engine, a seamless stereo loop of 1.5 s.
  {
    Pcm p;
    p.rate = r;
    p.channels = 2;
    float seconds = 1.5f;
    size_t n = static_cast<size_t>(seconds * r);
    p.samples.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / r;
      float l = 0, rr = 0;
      for (int k = 1; k <= 60; ++k) {
        float f = k * 20.0f / seconds * 1.5f;  // whole cycles in the loop
        float ph = ((k * 7919) % 1000) / 1000.0f, ph2 = ((k * 104729) % 1000) / 1000.0f;
        float g = 1.0f / (1 + k * 0.15f);
        l += std::sin(kTwoPi * (f * t + ph)) * g;
        rr += std::sin(kTwoPi * (f * t + ph2)) * g;
      }
      p.samples[i * 2] = l;
      p.samples[i * 2 + 1] = rr;
    }
    Normalize(p, 0.7f);
    SaveWave(out, dir + "jet.wav", p);
  }
  // 12 laser: a zap falling in pitch.
  SaveWave(out, dir + "laser.wav",
           Tones(0.6f, r, [](float t) { return 1800 * std::exp(-t * 3) + 200; }, 2,
                 [](float t) { return 0.5f * std::min(1.0f, t * 200) * std::exp(-t * 3); }));
  // 13 gun: the bosses' guns, a short pop.
  {
    NoiseGen n(23);
    LowPass lp(1500, r);
    Pcm p = Mono(0.22f, r, [&](float t, int) {
      return (lp(n.Next()) * 1.6f + std::sin(kTwoPi * 120 * t) * 0.7f) * std::exp(-t * 25);
    });
    Normalize(p, 0.8f);
    EdgeFade(p, 1);
    SaveWave(out, dir + "gun.wav", p);
  }
  // 14 buhii: a gun fighter going down, a squeal that drops, then a pop.
  {
    Pcm a = Tones(0.55f, r, [](float t) { return 900 - 1300 * t + 60 * std::sin(kTwoPi * 18 * t); }, 3,
                  [](float t) { return 0.35f * std::min(1.0f, t * 100) * std::exp(-t * 2.5f); });
    Pcm b = Explosion(0.55f, r, 80, 0.6f, 24);
    for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i) a.samples[i] = a.samples[i] + 0.7f * b.samples[i];
    Normalize(a, 0.85f);
    EdgeFade(a, 2);
    SaveWave(out, dir + "buhii.wav", a);
  }
  // 15 gatu: a heavy clank of metal.
  {
    NoiseGen n(25);
    Pcm p = Mono(0.5f, r, [&](float t, int) {
      float s = std::sin(kTwoPi * 140 * t) * std::exp(-t * 9) + 0.5f * std::sin(kTwoPi * 433 * t) * std::exp(-t * 14) +
                0.3f * std::sin(kTwoPi * 1210 * t) * std::exp(-t * 20) + n.Next() * 0.6f * std::exp(-t * 50);
      return s;
    });
    Normalize(p, 0.9f);
    EdgeFade(p, 1);
    SaveWave(out, dir + "gatu.wav", p);
  }

  // The result scene.
  const std::string res = dir + "result/";
  SaveWave(out, res + "rakka.wav",
           Tones(1.0f, r, [](float t) { return 1600 * std::exp(-t * 1.2f) + 200; }, 0,
                 [](float t) { return 0.6f * std::min(1.0f, t * 50) * (t < 0.9f ? 1.0f : (1.0f - t) * 10); }));
  {
    // DrinkA: bubbly bloops.
    Pcm p = Mono(0.6f, r, [](float t, int) {
      float l = std::fmod(t, 0.15f);
      int k = static_cast<int>(t / 0.15f);
      float f = 300 + 180 * k + 900 * l;
      return std::sin(kTwoPi * f * l) * std::exp(-l * 25) * 0.7f;
    });
    EdgeFade(p, 2);
    SaveWave(out, res + "DrinkA@11.wav", p);
  }
  {
    // PutG: a soft thud with a little ring.
    Pcm p = Mono(0.35f, r, [](float t, int) {
      return std::sin(kTwoPi * (90 + 60 * std::exp(-t * 20)) * t) * std::exp(-t * 14) +
             0.2f * std::sin(kTwoPi * 660 * t) * std::exp(-t * 20);
    });
    Normalize(p, 0.85f);
    EdgeFade(p, 1);
    SaveWave(out, res + "PutG@11.wav", p);
  }
  {
    // TimeRecA: a ticking high tone, a 1-second loop of eight ticks.
    Pcm p = Mono(1.0f, r, [](float t, int) {
      float l = std::fmod(t, 0.125f);
      return std::sin(kTwoPi * 2000 * l) * std::exp(-l * 60) * 0.5f;
    });
    SaveWave(out, res + "TimeRecA@rev-high.wav", p);
  }
  {
    // DishF: a shimmering rattle, 1-second loop built from whole cycles.
    Pcm p = Mono(1.0f, r, [](float t, int) {
      float s = 0;
      for (int k = 0; k < 6; ++k) s += std::sin(kTwoPi * (3000 + 211 * k) * t) * 0.5f * (0.5f + 0.5f * std::sin(kTwoPi * (16 + k * 3) * t));
      return s * 0.15f;
    });
    SaveWave(out, res + "DishF@16.wav", p);
  }
}

}  // namespace dd
