// The stage HUD: the energy and boost bars with their glass and bubbles, the instrument
// cluster (dial plates, turning bezels, needles), score and countdown digits, the aiming
// cursor, lock marker, missile icon, score plate and the stage-clear banner.
#include <cmath>
#include <string>

#include "font.hpp"
#include "generators.hpp"
#include "image_files.hpp"
#include "palette.hpp"

namespace dd {

namespace {

const std::string kDir = "DATA/bitmap/";

// A bar's liquid column: a horizontal gradient, bright in the middle, with small sparkles.
Image Liquid(int w, int h, Color edge, Color core, int seed) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float t = 1 - std::fabs((x + 0.5f) / w * 2 - 1);
      Color c = Mix(edge, core, std::pow(t, 0.7f));
      float n = Fbm(x / 6.0f, y / 10.0f, 3, seed);
      c = Mix(c, pal::White(), std::max(0.0f, n - 0.62f) * 1.5f);
      c.a = 1;
      img.At(x, y) = c;
    }
  return img;
}

// The glass over a bar: a dark rim, two highlight streaks and tick marks every 20 pixels.
Image Glass(int w, int h) {
  Image img(w, h);
  img.RoundRect(0, 0, w, h, 6, WithAlpha(pal::DeepNavy(), 0.35f));
  img.RoundRect(0, 0, w, h, 6, WithAlpha(pal::Brass(), 0.9f));
  img.RoundRect(3, 3, w - 3, h - 3, 4, {0, 0, 0, 0}, Blend::kReplace);
  img.RoundRect(3, 3, w - 3, h - 3, 4, WithAlpha(pal::White(), 0.06f));
  img.Rect(w * 0.18f, 6, w * 0.3f, h - 6, WithAlpha(pal::White(), 0.45f));
  img.Rect(w * 0.38f, 10, w * 0.43f, h - 10, WithAlpha(pal::White(), 0.25f));
  for (int y = 20; y < h - 8; y += 20) img.Line(w - 12, y, w - 4, y, 2, WithAlpha(pal::Cream(), 0.8f));
  return img;
}

Image Bubble(int size, bool hollow, Color c) {
  Image img(size, size);
  float r = size / 2.0f - 0.5f;
  if (hollow) {
    img.Ring(size / 2.0f, size / 2.0f, r - 0.8f, 1.4f, c);
  } else {
    img.Disc(size / 2.0f, size / 2.0f, r, WithAlpha(c, 0.7f));
  }
  img.Disc(size * 0.35f, size * 0.35f, size * 0.14f, pal::White());
  return img;
}

// A needle pivoting at (px, py) pointing towards (tx, ty), with a counterweight.
void Needle(Image& img, float px, float py, float tx, float ty, float width, Color c) {
  float dx = tx - px, dy = ty - py, l = std::hypot(dx, dy);
  float nx = -dy / l, ny = dx / l;
  img.Polygon({{px + nx * width, py + ny * width}, {tx, ty}, {px - nx * width, py - ny * width},
               {px - dx * 0.2f, py - dy * 0.2f}},
              c);
  img.Disc(px, py, width * 1.2f, pal::Brass());
}

void Digits(Output& out, Font& font) {
  // "0.png" to "9.png": 20 x 24 cells, cream on a dark rounded tile.
  for (int d = 0; d <= 9; ++d) {
    Image img(20, 24);
    img.RoundRect(0.5f, 0.5f, 19.5f, 23.5f, 4, WithAlpha(pal::DeepNavy(), 0.8f));
    img.RoundRect(0.5f, 0.5f, 19.5f, 23.5f, 4, WithAlpha(pal::Brass(), 0.0f));
    std::string s(1, static_cast<char>('0' + d));
    font.DrawCentred(img, s, 10, 19.5f, 19, pal::Cream());
    SavePng(out, kDir + s + ".png", img);
  }
}

}  // namespace

void WriteHudImages(Output& out) {
  Font bold(FontFace::kSansBold);

  // Energy bar: cap, liquid column (41 x 222), glass, surface wave, bubbles.
  {
    Image cap(48, 40);
    cap.RoundRect(2, 2, 46, 38, 8, pal::BrassDark());
    cap.RoundRect(4, 4, 44, 36, 6, pal::Navy());
    bold.DrawCentred(cap, "LIFE", 24, 26, 13, pal::Cyan());
    SavePng(out, kDir + "n1.png", cap);
  }
  SavePng(out, kDir + "n2.png", Liquid(41, 222, pal::Teal(), pal::Cyan(), 11));
  SavePng(out, kDir + "n3.png", Glass(40, 222));
  SavePng(out, kDir + "n4.png", Bubble(8, true, pal::White()));
  SavePng(out, kDir + "n5.png", Bubble(8, false, pal::Cyan()));
  {
    // The surface wave: 200 x 6, periodic every 160 pixels so the scroll wraps seamlessly.
    Image wave(200, 6);
    for (int x = 0; x < 200; ++x) {
      float crest = 2.5f + 1.6f * std::sin(x * 6.2831853f / 40.0f) + 0.6f * std::sin(x * 6.2831853f / 80.0f);
      for (int y = 0; y < 6; ++y) {
        float a = Clamp01(crest - y + 0.5f);
        wave.At(x, 5 - y) = WithAlpha(Mix(pal::White(), pal::Cyan(), y / 6.0f), a);
      }
    }
    SavePng(out, kDir + "nami.png", wave);
  }

  // Boost bar: liquid (26 x 140), cap, glass, bubble.
  SavePng(out, kDir + "b4.png", Liquid(26, 140, Hex(0xA04010), pal::Orange(), 12));
  {
    Image cap(36, 26);
    cap.RoundRect(1, 1, 35, 25, 6, pal::BrassDark());
    cap.RoundRect(3, 3, 33, 23, 4, pal::Navy());
    bold.DrawCentred(cap, "BST", 18, 18, 10, pal::Orange());
    SavePng(out, kDir + "b5.png", cap);
  }
  SavePng(out, kDir + "b6.png", Glass(26, 140));
  SavePng(out, kDir + "b7.png", Bubble(6, true, Hex(0xFFE0B0)));

  // Instrument cluster, drawn in the order s1 to s9; every needle and the bezel turn about the
  // main dial's centre at screen (558.5, 400). s7 is drawn after the dials: a frame with a
  // clear middle, 138 x 140 at (490, 330).
  {
    Image frame(138, 140);
    float cx = 68.5f, cy = 70;
    frame.Ring(cx, cy, 63, 9, pal::BrassDark());
    frame.Ring(cx, cy, 63, 5, pal::Brass());
    frame.Ring(cx, cy, 58, 1.5f, WithAlpha(pal::Cream(), 0.7f));
    for (int i = 0; i < 6; ++i) {
      float a = 6.2831853f * i / 6 + 0.5236f;
      frame.Disc(cx + std::cos(a) * 63, cy + std::sin(a) * 63, 3.2f, pal::Cream());
    }
    frame.RoundRect(cx - 26, 122, cx + 26, 138, 6, pal::BrassDark());
    bold.DrawCentred(frame, "ALT", cx, 135, 11, pal::Cream());
    SavePng(out, kDir + "s7.png", frame);
  }
  {
    // s4: the dial face at (501, 360), 116 x 80, dark glass with a scale arc; the first needle
    // shows through it, the second lies on it.
    Image dial(116, 80);
    float cx = 57.5f, cy = 40;
    dial.Disc(cx, cy, 38, WithAlpha(pal::DeepNavy(), 0.55f));
    for (int i = 0; i <= 20; ++i) {
      float a = 3.14159f * (0.8f + 1.4f * i / 20);
      float r0 = i % 5 == 0 ? 28 : 32;
      dial.Line(cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * 36, cy + std::sin(a) * 36,
                i % 5 == 0 ? 2.0f : 1.0f, i > 15 ? pal::Red() : pal::Cream());
    }
    bold.DrawCentred(dial, "x100", cx, cy + 22, 9, WithAlpha(pal::Cream(), 0.8f));
    SavePng(out, kDir + "s4.png", dial);
  }
  {
    // s6: the turning bezel (centre 40.8), 82 x 82: a ring with notches.
    Image bezel(82, 82);
    bezel.Ring(40.8f, 40.8f, 38, 4, WithAlpha(pal::Cyan(), 0.8f));
    for (int i = 0; i < 12; ++i) {
      float a = 6.2831853f * i / 12;
      bezel.Disc(40.8f + std::cos(a) * 38, 40.8f + std::sin(a) * 38, i % 3 ? 1.8f : 3.2f, pal::White());
    }
    SavePng(out, kDir + "s6.png", bezel);
  }
  {
    // s1: a small gear (centre 26.5), 53 x 53.
    Image gear(53, 53);
    for (int i = 0; i < 10; ++i) {
      float a = 6.2831853f * i / 10;
      gear.Line(26.5f + std::cos(a) * 14, 26.5f + std::sin(a) * 14, 26.5f + std::cos(a) * 24,
                26.5f + std::sin(a) * 24, 6, pal::Brass());
    }
    gear.Disc(26.5f, 26.5f, 17, pal::Brass());
    gear.Disc(26.5f, 26.5f, 8, pal::DeepNavy());
    gear.Disc(26.5f, 26.5f, 3, pal::Cream());
    SavePng(out, kDir + "s1.png", gear);
  }
  {
    // s2: a little propeller spinner (centre 29.3), 59 x 59.
    Image prop(59, 59);
    for (int i = 0; i < 3; ++i) {
      float a = 6.2831853f * i / 3;
      float ex = 29.3f + std::cos(a) * 26, ey = 29.3f + std::sin(a) * 26;
      prop.Line(29.3f, 29.3f, ex, ey, 7, WithAlpha(pal::Cream(), 0.85f));
      prop.Disc(ex, ey, 3.5f, WithAlpha(pal::Red(), 0.9f));
    }
    prop.Disc(29.3f, 29.3f, 6, pal::Brass());
    SavePng(out, kDir + "s2.png", prop);
  }
  {
    // s3 and s5: the two swinging needles, pivot (22, 10.5), 44 x 21.
    Image a(44, 21), b(44, 21);
    Needle(a, 22, 10.5f, 42, 10.5f, 2.6f, pal::Red());
    Needle(b, 22, 10.5f, 2, 10.5f, 2.6f, pal::Cyan());
    SavePng(out, kDir + "s3.png", a);
    SavePng(out, kDir + "s5.png", b);
  }
  {
    // s8: the throttle needle, pivot (5.5, 55), 11 x 64, pointing up.
    Image n(11, 64);
    Needle(n, 5.5f, 55, 5.5f, 2, 2.4f, pal::Orange());
    SavePng(out, kDir + "s8.png", n);
  }
  {
    // s9: the spinning needle, pivot (3.5, 71), 7 x 80; it ends inside the frame's ring
    // (radius 58 about the same centre).
    Image n(7, 80);
    Needle(n, 3.5f, 71, 3.5f, 17, 1.8f, pal::White());
    SavePng(out, kDir + "s9.png", n);
  }

  // The aiming cursor (70 x 70, drawn at half size) and the lock marker (32 x 32).
  {
    Image c(70, 70);
    c.Ring(35, 35, 22, 3, WithAlpha(pal::Cyan(), 0.9f));
    for (int i = 0; i < 4; ++i) {
      float dx = (i == 0) - (i == 1), dy = (i == 2) - (i == 3);
      c.Line(35 + dx * 14, 35 + dy * 14, 35 + dx * 32, 35 + dy * 32, 4, WithAlpha(pal::Cyan(), 0.9f));
    }
    c.Disc(35, 35, 3, pal::White());
    SavePng(out, kDir + "cursor.png", c);
  }
  {
    Image l(32, 32);
    for (int i = 0; i < 4; ++i) {
      float x = (i & 1) ? 29 : 3, y = (i & 2) ? 29 : 3, sx = (i & 1) ? -1 : 1, sy = (i & 2) ? -1 : 1;
      l.Line(x, y, x + sx * 10, y, 3, pal::White());
      l.Line(x, y, x, y + sy * 10, 3, pal::White());
    }
    l.Disc(16, 16, 2.5f, pal::White());
    SavePng(out, kDir + "lock.png", l);
  }

  Digits(out, bold);

  // za.png: a missile ready icon (drawn at half size, 18 pixels apart).
  {
    Image m(64, 32);
    m.RoundRect(6, 12, 50, 20, 4, pal::Cream());
    m.Polygon({{50, 12}, {62, 16}, {50, 20}}, pal::Red());
    m.Polygon({{6, 12}, {0, 4}, {14, 12}}, pal::BrassDark());
    m.Polygon({{6, 20}, {0, 28}, {14, 20}}, pal::BrassDark());
    SavePng(out, kDir + "za.png", m);
  }
  // ri.png: the score plate at (0, 40) behind the seven digits from x 60.
  {
    Image r(216, 28);
    r.RoundRect(0, 0, 216, 28, 10, WithAlpha(pal::DeepNavy(), 0.75f));
    r.RoundRect(0, 0, 56, 28, 10, WithAlpha(pal::Brass(), 0.95f));
    bold.DrawCentred(r, "SCORE", 28, 19, 11, pal::DeepNavy());
    SavePng(out, kDir + "ri.png", r);
  }
  // clear.png: the stage-clear banner, 432 x 70, at (104, 205).
  {
    Image c(432, 70);
    c.RoundRect(0, 6, 432, 64, 20, WithAlpha(pal::DeepNavy(), 0.8f));
    c.RoundRect(3, 9, 429, 61, 17, WithAlpha(pal::Brass(), 0.0f));
    c.Ring(30, 35, 16, 3, pal::Brass());
    c.Ring(402, 35, 16, 3, pal::Brass());
    Font serif(FontFace::kSerifBold);
    serif.DrawCentred(c, "STAGE CLEAR", 217, 50, 38, pal::Brass());
    serif.DrawCentred(c, "STAGE CLEAR", 216, 48, 38, pal::Cream());
    SavePng(out, kDir + "clear.png", c);
  }
  // Spare HUD pieces of the store: hu1 to hu6 (small frame corners and marks), geki (a hit
  // badge), x2 (a bonus mark), echo.bmp (a radar echo, 8-bit grey).
  for (int i = 1; i <= 6; ++i) {
    Image h(32, 32);
    float a = i * 60.0f * 0.017453292f;
    h.Ring(16, 16, 12, 2, WithAlpha(pal::Cyan(), 0.8f));
    h.Line(16, 16, 16 + std::cos(a) * 12, 16 + std::sin(a) * 12, 2, pal::White());
    SavePng(out, kDir + "hu" + std::to_string(i) + ".png", h);
  }
  {
    Image g(96, 40);
    g.RoundRect(0, 0, 96, 40, 12, WithAlpha(pal::Red(), 0.9f));
    bold.DrawCentred(g, "HIT!", 48, 29, 24, pal::Cream());
    SavePng(out, kDir + "geki.png", g);
  }
  {
    Image x(48, 32);
    bold.DrawCentred(x, "x2", 24, 26, 26, pal::Orange());
    SavePng(out, kDir + "x2.png", x);
  }
  {
    Image e(64, 64);
    for (int r = 8; r < 32; r += 8) e.Ring(32, 32, r, 2, Hex(0x808080));
    e.Glow(32, 32, 30, pal::White(), 3.0f, Blend::kOver);
    SaveBmp8Grey(out, kDir + "echo.bmp", e);
  }
}

}  // namespace dd
