// Effect images: the explosion sheet, clouds and smoke, sparks and glows, bullets, the
// firework, water spray, rings and columns (the water pieces are black-backed BMPs for
// additive drawing), the player's colour-keyed gun tracer.
#include <cmath>
#include <string>

#include "generators.hpp"
#include "image_files.hpp"
#include "palette.hpp"

namespace dd {

namespace {

const std::string kDir = "DATA/bitmap/";

// A soft puff: fbm noise shaped by a round falloff; tileable noise is not needed here.
Image Puff(int w, int h, Color light, Color shade, int seed, float density) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w * 2 - 1, v = (y + 0.5f) / h * 2 - 1;
      float r = std::sqrt(u * u + v * v);
      float n = Fbm(x * 4.0f / w, y * 4.0f / h, 5, seed);
      float a = Clamp01((1 - r) * 1.6f) * Clamp01((n - 0.3f) * 2.2f * density + (1 - r) * 0.5f);
      a = a * a * (3 - 2 * a);
      Color c = Mix(shade, light, Clamp01(0.35f - v * 0.5f + n * 0.5f));
      img.At(x, y) = WithAlpha(c, Clamp01(a));
    }
  return img;
}

Image GlowDot(int size, Color core, Color halo, float power = 2.0f) {
  Image img(size, size);
  float c = size / 2.0f;
  img.Glow(c, c, c, halo, power, Blend::kOver);
  img.Glow(c, c, c * 0.4f, core, 1.5f, Blend::kOver);
  return img;
}

// One cell of the explosion: the fireball grows and brightens, then cools into smoke.
void ExplosionCell(Image& sheet, int col, int row, float t, int seed) {
  float cx = col * 32 + 16.0f, cy = row * 32 + 16.0f;
  float radius = 6 + 9 * std::sqrt(std::min(1.0f, t * 3.0f)) + 1.5f * t;
  float heat = Clamp01(1.15f - t * 1.9f);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float px = col * 32 + x + 0.5f, py = row * 32 + y + 0.5f;
      float d = std::hypot(px - cx, py - cy) / radius;
      float n = Fbm(x / 6.0f + seed, y / 6.0f + t * 3, 4, seed);
      float body = Clamp01((1.0f - d) * 3.0f + (n - 0.5f) * 1.8f);
      if (body <= 0) continue;
      float core = Clamp01((1 - d) * 1.6f * heat + (n - 0.4f) * 0.5f);
      Color fire = core > 0.5f ? Mix(Hex(0xFFA020), Hex(0xFFFAD0), (core - 0.5f) * 2)
                               : Mix(Hex(0xD02808), Hex(0xFFA020), core * 2);
      Color smoke = Mix(Hex(0x2A2624), Hex(0x787068), n);
      Color c = Mix(smoke, fire, Clamp01(heat * 1.3f));
      float fade = t > 0.55f ? Clamp01(1 - (t - 0.55f) / 0.45f) : 1.0f;
      sheet.At(col * 32 + x, row * 32 + y) = WithAlpha(c, body * fade * (0.75f + 0.25f * heat));
    }
}

Image Bullet(Color core, Color halo, int shape) {
  Image img(64, 64);
  switch (shape) {
    case 0:  // round orb
      img.Glow(32, 32, 30, halo, 2.0f, Blend::kOver);
      img.Disc(32, 32, 9, core);
      break;
    case 1:  // diamond
      img.Glow(32, 32, 28, halo, 2.2f, Blend::kOver);
      img.Polygon({{32, 14}, {46, 32}, {32, 50}, {18, 32}}, core);
      break;
    case 2:  // ring
      img.Glow(32, 32, 30, halo, 2.0f, Blend::kOver);
      img.Ring(32, 32, 12, 5, core);
      break;
    default:  // star
      img.Glow(32, 32, 30, halo, 2.0f, Blend::kOver);
      for (int i = 0; i < 4; ++i) {
        float a = i * 0.7853982f * 2;
        img.Line(32 - std::cos(a) * 18, 32 - std::sin(a) * 18, 32 + std::cos(a) * 18, 32 + std::sin(a) * 18, 4,
                 core);
      }
      img.Disc(32, 32, 6, pal::White());
      break;
  }
  img.Disc(28, 28, 3, WithAlpha(pal::White(), 0.9f));
  return img;
}

}  // namespace

void WriteEffectImages(Output& out) {
  // Explosion sheet: 8 columns x 9 rows of 32-pixel cells, played row 0 from column 1 to
  // row 8 column 0.
  {
    Image sheet(256, 288);
    for (int row = 0; row < 9; ++row)
      for (int col = 0; col < 8; ++col) {
        int index = row * 8 + col;
        float t = Clamp01((index - 1) / 63.0f);
        ExplosionCell(sheet, col, row, t, 7);
      }
    SavePng(out, kDir + "explode.png", sheet);
  }
  // Clouds (title and stage): 128 x 128 soft white puffs.
  SavePng(out, kDir + "smoke.png", Puff(128, 128, Hex(0xFFFFFF), Hex(0xB8C4D8), 21, 1.0f));
  // Missile smoke: 188 x 184 grey puff.
  SavePng(out, kDir + "k1.png", Puff(188, 184, Hex(0xF0F0F0), Hex(0x9098A0), 33, 0.8f));
  // Sparks and glows.
  SavePng(out, kDir + "k3.png", GlowDot(32, pal::White(), Hex(0xFFC060)));
  SavePng(out, kDir + "hahen.png", GlowDot(32, pal::White(), Hex(0x60FF90)));
  SavePng(out, kDir + "hit.png", GlowDot(32, pal::White(), Hex(0xFFE040), 1.5f));
  SavePng(out, kDir + "tya2.png", GlowDot(32, Hex(0xFFFFE0), Hex(0xFF9020), 2.5f));
  {
    Image shine = GlowDot(64, pal::White(), Hex(0xFFF0C0), 3.0f);
    for (int i = 0; i < 4; ++i) {
      float a = i * 0.7853982f;
      shine.Line(32 - std::cos(a) * 30, 32 - std::sin(a) * 30, 32 + std::cos(a) * 30, 32 + std::sin(a) * 30,
                 i % 2 ? 1.0f : 2.0f, WithAlpha(pal::White(), 0.8f));
    }
    SavePng(out, kDir + "shine.png", shine);
  }
  {
    // Burner flame: 64 x 64, hot white core to orange; the top half is also used alone.
    Image b(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float u = (x + 0.5f) / 32 - 1, v = (y + 0.5f) / 64;
        float width = 0.9f * (1 - v * 0.8f);
        float d = std::fabs(u) / std::max(width, 0.05f);
        float a = Clamp01(1 - d) * Clamp01((1 - v) * 1.5f);
        Color c = Mix(Hex(0xFF5010), Hex(0xFFFFE0), Clamp01((1 - d) * (1 - v) * 1.5f));
        b.At(x, y) = WithAlpha(c, a);
      }
    SavePng(out, kDir + "burner.png", b);
  }
  {
    // Speed streak: 7 x 64.
    Image s(7, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 7; ++x) {
        float a = Clamp01(1 - std::fabs((x + 0.5f) / 3.5f - 1)) * std::sin(3.14159f * (y + 0.5f) / 64);
        s.At(x, y) = WithAlpha(pal::White(), a);
      }
    SavePng(out, kDir + "ts.png", s);
  }
  // Bullets: boss 1's orange orb, ten enemy bullet looks, the player's tracer on magenta.
  SavePng(out, kDir + "tekitama.png", Bullet(Hex(0xFFF0C0), Hex(0xFF5010), 0));
  {
    const char* names[] = {"ea11", "ea12", "ea13", "ea14", "ea21", "ea22", "ea24", "ea31", "ea32", "ea33", "ea34"};
    const std::uint32_t halos[] = {0xFF3030, 0xFF8030, 0xFFE030, 0x30FF60, 0x30C0FF,
                                   0x8060FF, 0xFF40C0, 0xFFFFFF, 0x40FFE0, 0xFFA0A0, 0xA0FF40};
    for (int i = 0; i < 11; ++i)
      SavePng(out, kDir + names[i] + ".png", Bullet(pal::White(), Hex(halos[i]), i % 4));
  }
  {
    Image g(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float d = std::hypot((x + 0.5f - 32) / 1.0f, (y + 0.5f - 32) / 1.0f);
        float a = Clamp01(1.6f - d / 14);
        g.At(x, y) = WithAlpha(Mix(Hex(0xFFB020), Hex(0xFFFFD0), Clamp01(1 - d / 10)), a);
      }
    SaveBmp24(out, kDir + "gun.bmp", g);
  }
  {
    // Firework: 256 x 248, rays of sparks from the centre.
    Image f(256, 248);
    for (int i = 0; i < 36; ++i) {
      float a = i * 6.2831853f / 36;
      float len = 90 + 25 * Hash01(i, 5);
      for (int k = 0; k < 7; ++k) {
        float r = len * (0.3f + 0.1f * k);
        float x = 128 + std::cos(a) * r, y = 124 + std::sin(a) * r;
        f.Glow(x, y, 6 + k * 0.8f, WithAlpha(pal::White(), 0.35f + 0.09f * k), 1.6f, Blend::kAdd);
      }
    }
    f.Glow(128, 124, 40, WithAlpha(pal::White(), 0.8f), 2.0f, Blend::kAdd);
    SavePng(out, kDir + "hanabi.png", f);
  }
  {
    // Ring (the airship's jet rings): 64 x 64.
    Image r(64, 64);
    r.Ring(32, 32, 26, 5, WithAlpha(Hex(0xA0F0FF), 0.9f));
    r.Ring(32, 32, 26, 1.5f, pal::White());
    SavePng(out, kDir + "ring.png", r);
  }
  {
    // Bubble: 32 x 32 point sprite.
    Image b(32, 32);
    b.Disc(16, 16, 14, WithAlpha(Hex(0x80D0FF), 0.35f));
    b.Ring(16, 16, 13, 2, WithAlpha(pal::White(), 0.9f));
    b.Disc(11, 11, 4, pal::White());
    SavePng(out, kDir + "buku.png", b);
  }
  // Water, on black for additive drawing: spray (64 x 64), ring (128 x 128), column (64 x 128).
  {
    Image w(64, 64, pal::Black());
    for (int i = 0; i < 40; ++i) {
      float x = 32 + (Hash01(i, 1) - 0.5f) * 44, y = 32 + (Hash01(i, 2) - 0.5f) * 44;
      w.Glow(x, y, 3 + 5 * Hash01(i, 3), WithAlpha(Hex(0xE0F4FF), 0.7f), 1.5f, Blend::kAdd);
    }
    w.Glow(32, 32, 30, WithAlpha(Hex(0x80B0D0), 0.5f), 2.0f, Blend::kAdd);
    SaveBmp24Opaque(out, kDir + "water2.bmp", w);
  }
  {
    Image w(128, 128, pal::Black());
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64);
        float n = Fbm(x / 9.0f, y / 9.0f, 3, 41);
        float v = std::exp(-std::pow((d - 52) / 6, 2)) * (0.6f + 0.6f * n) + std::exp(-std::pow((d - 40) / 4, 2)) * 0.3f;
        w.At(x, y) = WithAlpha(Mix(pal::Black(), Hex(0xE8F6FF), Clamp01(v)), 1);
      }
    SaveBmp24Opaque(out, kDir + "wave1.bmp", w);
  }
  {
    Image w(64, 128, pal::Black());
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 64; ++x) {
        float u = std::fabs((x + 0.5f) / 32 - 1);
        float v = (y + 0.5f) / 128;
        float n = Fbm(x / 6.0f, y / 14.0f, 4, 52);
        float a = Clamp01(1 - u * (1.1f + 0.6f * (1 - v))) * Clamp01(v * 4) * (0.5f + 0.7f * n);
        w.At(x, y) = WithAlpha(Mix(pal::Black(), Hex(0xF0F8FF), Clamp01(a)), 1);
      }
    SaveBmp24Opaque(out, kDir + "water_wall.bmp", w);
  }
  // The result scene's glow under the models: 256 x 256, warm.
  {
    Image h(256, 256);
    h.Glow(128, 128, 128, WithAlpha(Hex(0xFFF8D0), 1.0f), 1.6f, Blend::kOver);
    for (int i = 0; i < 12; ++i) {
      float a = i * 6.2831853f / 12;
      h.Line(128, 128, 128 + std::cos(a) * 120, 128 + std::sin(a) * 120, 10, WithAlpha(pal::White(), 0.12f));
    }
    SavePng(out, "DATA/bitmap/hikari.png", h);
  }
}

}  // namespace dd
