// Screen pictures: the team logo, the title letters and menu, the adventure backgrounds,
// portraits and faces, message frames, chapter cards, the controls card and the masks of
// the wipes.
#include <cmath>
#include <string>
#include <vector>

#include "font.hpp"
#include "generators.hpp"
#include "image_files.hpp"
#include "palette.hpp"

namespace dd {

namespace {

const std::string kBmp = "DATA/bitmap/";
const std::string kAdv = "DATA/bitmap/ADV/";

// ---- shared scenery pieces ----

void Sky(Image& img, Color top, Color horizon, float horizonY) {
  // Rows are written fully opaque, so this has to be the first layer of a scene. Below horizonY
  // the colour clamps to the plain horizon. The exponent above 1 holds the top colour longer:
  // halfway down, 0.5 to the power 1.3 gives about 0.41 of the horizon colour instead of half.
  for (int y = 0; y < img.H(); ++y) {
    Color c = Mix(top, horizon, std::pow(Clamp01(y / horizonY), 1.3f));
    for (int x = 0; x < img.W(); ++x) img.At(x, y) = WithAlpha(c, 1);
  }
}

void Clouds(Image& img, float y0, float y1, Color light, Color shade, int seed, float cover) {
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = 0; x < img.W(); ++x) {
      float v = (y - y0) / (y1 - y0);
      float n = Fbm(x / 90.0f, y / 30.0f, 5, seed);
      // Noise above 1 - cover begins to show and is solid a quarter higher: with cover 0.45 that
      // is from 0.55 to 0.80. The sine takes the opacity to nothing at y0 and y1, so the band has
      // no hard edge.
      float a = Clamp01((n - (1 - cover)) * 4) * std::sin(3.14159f * v);
      img.Put(x, y, Mix(light, shade, Clamp01(v * 0.8f + (0.6f - n))), a);
    }
}

// Replaces the pixels from y0 down to the bottom edge, so whatever was painted there earlier is
// lost. Land and piers have to follow it.
void Sea(Image& img, float y0, Color nearC, Color farC, Color glint, int seed) {
  for (int y = static_cast<int>(y0); y < img.H(); ++y)
    for (int x = 0; x < img.W(); ++x) {
      float v = (y - y0) / (img.H() - y0);
      // The noise cells grow from 40 by 4 pixels at the horizon to about 100 by 14 at the bottom,
      // which makes the lower waves look nearer.
      float n = Fbm(x / (40.0f + 60 * v), y / (4.0f + 10 * v), 4, seed);
      Color c = Mix(farC, nearC, v);
      c = Mix(c, glint, Clamp01((n - 0.62f) * 3) * (1 - v * 0.5f));
      img.At(x, y) = WithAlpha(c, 1);
    }
}

void Sun(Image& img, float x, float y, float r, Color c) {
  img.Glow(x, y, r * 4, WithAlpha(c, 0.5f), 2.0f, Blend::kAdd);
  img.Disc(x, y, r, c);
}

// A small propeller plane seen from the side, nose to the right.
void PlaneSide(Image& img, float x, float y, float s, Color body, Color trim) {
  img.RoundRect(x - 40 * s, y - 7 * s, x + 34 * s, y + 7 * s, 7 * s, body);
  img.Polygon({{x - 40 * s, y - 2 * s}, {x - 52 * s, y - 20 * s}, {x - 44 * s, y - 20 * s}, {x - 28 * s, y - 4 * s}}, trim);
  img.RoundRect(x - 12 * s, y - 2 * s, x + 14 * s, y + 4 * s, 3 * s, trim);
  img.Disc(x + 6 * s, y - 7 * s, 6 * s, Hex(0x9AD8F0));
  img.Rect(x + 34 * s, y - 12 * s, x + 37 * s, y + 12 * s, WithAlpha(Hex(0xDDDDDD), 0.8f));
  img.Line(x - 2 * s, y + 7 * s, x - 6 * s, y + 15 * s, 2 * s, Hex(0x303030));
  img.Disc(x - 6 * s, y + 16 * s, 3 * s, Hex(0x202020));
}

// x is the left wall and ground the bottom edge. The roof rises 0.45 of the width above the walls,
// 16.2 pixels for a width of 36, while its overhang stays at 6.
void House(Image& img, float x, float ground, float w, float h, Color wall, Color roof) {
  img.Rect(x, ground - h, x + w, ground, wall);
  img.Polygon({{x - 6, ground - h}, {x + w / 2, ground - h - w * 0.45f}, {x + w + 6, ground - h}}, roof);
  img.Rect(x + w * 0.3f, ground - h * 0.6f, x + w * 0.55f, ground - h * 0.25f, Hex(0xFFE7A0));
}

// ---- people ----

struct Looks {
  // The field order matters, as the presets below fill the struct by position. hairStyle also
  // picks the extras: goggles for 0, a wrench for 1, an eye patch and a single eye for 2.
  Color skin, hair, jacket, trim, eyes;
  int hairStyle;  // 0 short, 1 ponytail, 2 helmet and beard
};

// A bust portrait, 240 x 360 (transparent around the figure).
Image Portrait(const Looks& k, bool big) {
  // Painted back to front, so the order of the calls decides what hides what. The body runs to y =
  // 420, past the bottom edge at 360, which cuts off its lower rounded corners.
  Image img(240, 360);
  float cx = 120, hy = 130, hr = big ? 62 : 56;
  // Body and shoulders.
  img.RoundRect(cx - 100, 212, cx + 100, 420, 60, k.jacket);
  img.Polygon({{cx - 30, 206}, {cx, 262}, {cx + 30, 206}}, k.trim);
  img.Rect(cx - 18, hy + hr - 16, cx + 18, 214, k.skin);
  if (k.hairStyle == 1) img.Disc(cx + 62, hy - 10, 30, k.hair);  // ponytail behind the head
  img.Disc(cx, hy, hr, k.skin);
  // Hair.
  if (k.hairStyle == 2) {
    // The helmet is a circle cut flat. Taking the larger of two signed distances keeps the points
    // inside both shapes: within hr + 6 of the head's centre and above hy - 14. The band painted
    // next covers the cut edge.
    img.Shade(cx - hr - 4, hy - hr - 14, cx + hr + 4, hy - 6,
              [=](float x, float y) {
                float d = std::hypot(x - cx, y - hy) - (hr + 6);
                return std::max(d, y - (hy - 14));
              },
              [&](float, float y) { return Mix(Hex(0xA8A8B0), Hex(0x6A6A74), (y - (hy - hr)) / hr); });
    img.Rect(cx - hr - 6, hy - 22, cx + hr + 6, hy - 10, Hex(0x505058));
    img.Shade(cx - hr, hy + 10, cx + hr, hy + hr + 30,
              [=](float x, float y) {
                // Dividing the offsets turns the circle into an ellipse, about 49 pixels half-wide
                // and 40 half-high when hr is 62. The second distance removes what lies above hy +
                // 22.
                float d = std::hypot((x - cx) / 1.05f, (y - (hy + 34)) / 0.85f) - hr * 0.75f;
                return std::max(d, (hy + 22) - y);
              },
              [&](float, float) { return k.hair; });
    img.Disc(cx - 22, hy + 2, 16, Hex(0x202020));  // eye patch
    img.Line(cx - 60, hy - 24, cx + 8, hy + 6, 4, Hex(0x202020));
  } else {
    img.Shade(cx - hr - 8, hy - hr - 10, cx + hr + 8, hy + 10,
              [=](float x, float y) {
                float d = std::hypot(x - cx, y - (hy - 6)) - (hr + 4);
                // A sine wave in place of a straight cut gives the fringe its locks: the edge
                // moves between y = 100 and y = 120.
                float fringe = y - (hy - 20 + 10 * std::sin((x - cx) / 9.0f));
                return std::max(d, fringe);
              },
              [&](float, float) { return k.hair; });
  }
  // Face.
  for (int side = -1; side <= 1; side += 2) {
    float ex = cx + side * 22, ey = hy + 4;
    // The eye on this side lies under the patch, which is already painted, so drawing it would
    // cover the patch.
    if (k.hairStyle == 2 && side < 0) continue;
    img.RoundRect(ex - 9, ey - 12, ex + 9, ey + 12, 8, pal::White());
    img.Disc(ex + 1, ey + 2, 7, k.eyes);
    img.Disc(ex + 1, ey + 2, 3.5f, Hex(0x101010));
    img.Disc(ex + 3, ey - 2, 2, pal::White());
  }
  // The mouth is an arc of eight short lines from 0.5 to 2.66 radians. As y grows downwards, that
  // stretch lies below the arc's centre and makes a smile. It follows the beard so that it stays
  // visible.
  for (int i = 0; i < 8; ++i) {
    float a0 = 0.5f + 0.27f * i, a1 = a0 + 0.27f;
    img.Line(cx + std::cos(a0) * 12, hy + 26 + std::sin(a0) * 8, cx + std::cos(a1) * 12, hy + 26 + std::sin(a1) * 8,
             2.5f, Hex(0xA04040));
  }
  img.Disc(cx - 36, hy + 24, 8, WithAlpha(Hex(0xFF8080), 0.35f));
  img.Disc(cx + 36, hy + 24, 8, WithAlpha(Hex(0xFF8080), 0.35f));
  if (k.hairStyle == 0) {
    // Flying goggles on the forehead.
    img.Rect(cx - hr, hy - 34, cx + hr, hy - 24, Hex(0x5A3A20));
    img.Disc(cx - 20, hy - 30, 13, Hex(0xC8A04A));
    img.Disc(cx + 20, hy - 30, 13, Hex(0xC8A04A));
    img.Disc(cx - 20, hy - 30, 9, Hex(0x80D8F0));
    img.Disc(cx + 20, hy - 30, 9, Hex(0x80D8F0));
  }
  if (k.hairStyle == 1) {
    // A wrench over the shoulder.
    img.Line(cx + 60, 340, cx + 96, 230, 10, Hex(0xB0B8C0));
    img.Ring(cx + 98, 224, 11, 7, Hex(0xB0B8C0));
  }
  // Runs once the whole figure is painted, so that the ponytail, helmet and wrench are taken into
  // account too.
  img.Outline(2.5f, Hex(0x2A1A10));
  return img;
}

Looks SoraLooks() { return {Hex(0xFFD9B8), Hex(0x6A4020), Hex(0x2A5AA0), Hex(0xF2E6C8), Hex(0x305080), 0}; }
Looks MinaLooks() { return {Hex(0xFFE0C8), Hex(0xD04828), Hex(0x3A8050), Hex(0xF4D060), Hex(0x308040), 1}; }
Looks GanLooks() { return {Hex(0xE8B890), Hex(0x8A8A90), Hex(0x6A4A30), Hex(0xE06020), Hex(0x503020), 2}; }

Image Face(const Looks& k) {
  Image big = Portrait(k, false);
  // The head and shoulders region, scaled to 64 x 64 on a round badge.
  Image crop(150, 150);
  // Starting at (45, 50) moves the head's centre from (120, 130) to (75, 80). Parts beyond x =
  // 194, such as the end of the ponytail, are cut off.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) crop.At(x, y) = big.At(45 + x, 50 + y);
  Image face(64, 64);
  face.Disc(32, 32, 31, pal::Brass());
  face.Disc(32, 32, 28, Hex(0x9AC8E8));
  Image small = crop.Scaled(56, 56);
  // The 56-pixel picture is inset by 4 to centre it in 64. Testing pixel centres, hence 4.5,
  // against radius 28 keeps the shoulders off the brass rim.
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 56; ++x)
      if (std::hypot(x + 4.5f - 32, y + 4.5f - 32) < 28) face.Put(x + 4, y + 4, small.At(x, y), 1.0f);
  return face;
}

// ---- backgrounds (640 x 480) ----

Image Harbor() {
  Image img(640, 480);
  Sky(img, Hex(0x5FA8E8), Hex(0xC2D6F0), 300);
  Clouds(img, 40, 200, pal::White(), Hex(0xB8C8E0), 3, 0.45f);
  Sun(img, 520, 90, 26, Hex(0xFFF6D0));
  Sea(img, 300, Hex(0x1E5A8A), Hex(0x6AA8D0), pal::White(), 5);
  // The island and its houses.
  img.Polygon({{0, 300}, {0, 250}, {90, 226}, {210, 240}, {300, 300}}, Hex(0x5A8A48));
  for (int i = 0; i < 5; ++i)
    House(img, 20.0f + i * 48, 290 - (i % 2) * 14, 36, 30, Hex(0xF2E6C8), i % 2 ? Hex(0xC04A30) : Hex(0x3A6AA0));
  // Pier and the craft at its mooring.
  img.Rect(200, 330, 640, 342, Hex(0x8A6040));
  for (int x = 220; x < 640; x += 60) img.Rect(x, 342, x + 8, 400, Hex(0x6A4830));
  PlaneSide(img, 420, 312, 1.6f, Hex(0xF2E6C8), Hex(0x2A5AA0));
  return img;
}

Image Workshop() {
  Image img(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The first 3 columns of every 80 form the dark gap between planks. The value serves as a
      // flag for the second write below, not as a brightness.
      float plank = std::fmod(x, 80.0f) < 3 ? 0.6f : 1.0f;
      float n = Fbm(x / 200.0f, y / 12.0f, 3, 9);
      img.At(x, y) = WithAlpha(Mix(Hex(0x5A3A22), Hex(0x8A6040), n) , 1);
      if (plank < 1) img.At(x, y) = WithAlpha(Hex(0x3A2414), 1);
    }
  img.Rect(0, 360, 640, 480, Hex(0x4A4038));
  // A window with the evening sea.
  img.Rect(380, 60, 600, 220, Hex(0x3A2414));
  // The view is painted separately because Sky and Sea fill the full width of the image they get.
  // At 210 by 150, placed at (385, 65), it leaves a 5-pixel frame around it.
  Image view(210, 150);
  Sky(view, Hex(0x4060A0), Hex(0xF0A050), 100);
  Sea(view, 100, Hex(0x203050), Hex(0xB06040), Hex(0xFFD0A0), 12);
  img.Draw(view, 385, 65);
  img.Rect(487, 65, 493, 215, Hex(0x3A2414));
  // Tools on the wall and a workbench.
  for (int i = 0; i < 6; ++i) {
    float x = 60 + i * 40;
    img.Line(x, 90, x, 90 + 50 + 10 * (i % 3), 6, Hex(0xB0B8C0));
    img.Disc(x, 90, 7, Hex(0x303030));
  }
  img.Rect(40, 300, 340, 320, Hex(0x6A4830));
  img.Rect(60, 320, 72, 360, Hex(0x3A2414));
  img.Rect(308, 320, 320, 360, Hex(0x3A2414));
  // The craft's propeller on the bench.
  img.Line(190, 296, 110, 270, 10, Hex(0xC8A04A));
  img.Line(190, 296, 270, 276, 10, Hex(0xC8A04A));
  img.Disc(190, 294, 10, Hex(0x404040));
  img.Glow(320, 0, 300, WithAlpha(Hex(0xFFD080), 0.35f), 2.0f, Blend::kAdd);
  return img;
}

Image SkyScene() {
  Image img(640, 480);
  Sky(img, Hex(0x3A7AD0), Hex(0xC2D6F0), 420);
  Clouds(img, 60, 260, pal::White(), Hex(0xA8B8D0), 17, 0.55f);
  Clouds(img, 280, 480, pal::White(), Hex(0xC0CCE0), 18, 0.7f);
  // Enemy shapes far away, glinting.
  for (int i = 0; i < 7; ++i) {
    // Hash01 of the index scatters the shapes without a random generator, so they land in the same
    // places on each run.
    float x = 120 + i * 70 + 20 * Hash01(i, 3), y = 140 + 60 * Hash01(i, 4);
    img.Polygon({{x - 10, y}, {x + 10, y}, {x, y - 6}}, Hex(0x404858));
    img.Disc(x + 2, y - 2, 1.5f, pal::White());
  }
  PlaneSide(img, 160, 380, 1.2f, Hex(0xF2E6C8), Hex(0x2A5AA0));
  return img;
}

Image Sunset() {
  Image img(640, 480);
  Sky(img, Hex(0x402860), Hex(0xF0A040), 300);
  Clouds(img, 60, 240, Hex(0xFFC080), Hex(0x804060), 27, 0.4f);
  // Centred 4 pixels above the waterline with a radius of 40. The sea has to follow, as it
  // overwrites the lower part and leaves the sun half set.
  Sun(img, 320, 296, 40, Hex(0xFFE0A0));
  Sea(img, 300, Hex(0x301830), Hex(0xD96A00), Hex(0xFFE0A0), 29);
  // The airship's silhouette against the sky.
  img.Disc(470, 150, 0, pal::Black());
  // An ellipse with half-axes 80 and 24. The scaled length minus 1, times 24, is an exact pixel
  // distance along the short axis but too small along the long one: 8 pixels beyond the tip gives
  // 2.4.
  img.PaintSdf(380, 120, 560, 180,
               [](float x, float y) { return (std::hypot((x - 470) / 80.0f, (y - 150) / 24.0f) - 1) * 24; },
               Hex(0x402030));
  img.Rect(450, 170, 490, 182, Hex(0x402030));
  return img;
}

Image Night() {
  Image img(640, 480);
  Sky(img, Hex(0x080C28), Hex(0x283870), 300);
  for (int i = 0; i < 160; ++i) {
    float x = 640 * Hash01(i, 71), y = 280 * Hash01(i, 72), s = 0.6f + 1.2f * Hash01(i, 73);
    img.Glow(x, y, s * 3, WithAlpha(pal::White(), 0.8f), 2.0f, Blend::kAdd);
  }
  img.Disc(120, 80, 24, Hex(0xFFF8D8));
  // A second disc close to the sky's colour, shifted by (10, -6), covers part of the moon and
  // leaves a crescent.
  img.Disc(130, 74, 22, Hex(0x0C1230));
  Sea(img, 300, Hex(0x080818), Hex(0x202850), Hex(0xFFD070), 81);
  img.Polygon({{0, 310}, {0, 240}, {140, 220}, {360, 250}, {460, 310}}, Hex(0x141C30));
  for (int i = 0; i < 7; ++i) {
    float x = 30 + i * 56, y = 290 - 10 * (i % 3);
    House(img, x, y, 40, 32, Hex(0x2A3050), Hex(0x1A2038));
    // Added after the house, because the glow lies within the wall and would be hidden if the wall
    // were painted over it.
    img.Glow(x + 20, y - 16, 14, WithAlpha(Hex(0xFFC060), 0.8f), 2.0f, Blend::kAdd);
  }
  // Lanterns on a string.
  for (int i = 0; i < 12; ++i) {
    float x = 40 + i * 52, y = 40 + 18 * std::sin(i * 0.6f);
    img.Glow(x, y, 18, WithAlpha(Hex(0xFF6030), 0.8f), 2.0f, Blend::kAdd);
    img.Disc(x, y, 6, Hex(0xFFB060));
  }
  return img;
}

// ---- frames, cards, masks ----

Image MessageFrame(int w, int h, bool faceSlot) {
  Image img(w, h);
  img.RoundRect(0, 0, w, h, 18, WithAlpha(pal::BrassDark(), 0.95f));
  img.RoundRect(3, 3, w - 3, h - 3, 15, WithAlpha(pal::Brass(), 1.0f));
  // Replace mode is needed to punch the hole: blending a clear colour over the brass would leave
  // the brass as it was.
  img.RoundRect(7, 7, w - 7, h - 7, 12, {0, 0, 0, 0}, Blend::kReplace);
  for (int y = 7; y < h - 7; ++y)
    for (int x = 7; x < w - 7; ++x) {
      Color& c = img.At(x, y);
      // The loop covers a rectangle but the hole has round corners. Pixels still more than half
      // opaque belong to the brass and are kept; the rest get the dark gradient at 0.82 opacity.
      if (c.a > 0.5f) continue;
      c = WithAlpha(Mix(Hex(0x1B2A4A), Hex(0x0E1628), static_cast<float>(y) / h), 0.82f);
    }
  img.RoundRect(7, 7, w - 7, h - 7, 12, WithAlpha(pal::White(), 0.0f));
  img.Line(20, h - 14, w - 20, h - 14, 1, WithAlpha(pal::Brass(), 0.5f));
  // Comes after the gradient fill, which would otherwise close the cleared slot again.
  if (faceSlot) {
    // The window is drawn over the layers, so the face's slot is left clear: the face layer
    // under it shows at full strength, its own brass rim (radius 31) joining the frame's ring.
    img.Disc(48, h / 2.0f, 31, {0, 0, 0, 0}, Blend::kReplace);
    img.Ring(48, h / 2.0f, 32.5f, 3, pal::Brass());
  }
  // The "next" mark at the lower right.
  img.Polygon({{w - 30.0f, h - 26.0f}, {w - 18.0f, h - 26.0f}, {w - 24.0f, h - 18.0f}}, pal::Cream());
  return img;
}

Image ChapterCard(Font& jp, const std::string& title) {
  Image img(360, 80);
  img.RoundRect(0, 8, 360, 72, 20, WithAlpha(pal::DeepNavy(), 0.85f));
  img.RoundRect(2, 10, 358, 70, 18, WithAlpha(pal::Brass(), 0.0f));
  // The ring takes up the left of the card, so the title starts at 84 and has 276 pixels of width.
  // Nothing here shrinks a longer text.
  img.Ring(40, 40, 28, 3, pal::Brass());
  jp.Draw(img, title, 84, 52, 26, pal::Cream());
  return img;
}

Image Emblem() {
  Image img(64, 64);
  for (int i = 0; i < 4; ++i) {
    // The blades sit a quarter turn apart, and the alternating colours make opposite blades match.
    // Their tips reach 29 pixels from the centre, inside the 32 available.
    float a = i * 1.5707963f + 0.4f;
    img.Polygon({{32, 32},
                 {32 + std::cos(a - 0.25f) * 27, 32 + std::sin(a - 0.25f) * 27},
                 {32 + std::cos(a + 0.1f) * 29, 32 + std::sin(a + 0.1f) * 29}},
                i % 2 ? pal::Cream() : pal::Red());
  }
  img.Disc(32, 32, 6, pal::Brass());
  return img;
}

// A title letter: centred in its image, or from `left` when given, with glyphs of
// `widthScale` of their own width.
Image Letter(Font& font, const std::string& text, int w, float widthScale = 1, float left = -1) {
  Image img(w, 104);
  float size = 86;
  // The width scale is state kept in the shared font. It has to be set before Measure so that
  // centring uses the condensed width, and it goes back to 1 before returning so that later text
  // is unaffected.
  font.SetWidthScale(widthScale);
  float tw = font.Measure(text, size);
  float x = left >= 0 ? left : (w - tw) / 2, base = 84;
  // Shadow, outline and a gradient fill.
  Image fill(w, 104);
  // This separate image is a stencil: its alpha is read further down to lay the gradient over the
  // letter's exact shape.
  font.Draw(fill, text, x, base, size, pal::White());
  // The outline comes from stamping the text at the 49 whole-pixel offsets within a radius of 4.
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx)
      if (dx * dx + dy * dy <= 16) font.Draw(img, text, x + dx, base + dy, size, pal::DeepNavy());
  font.Draw(img, text, x + 5, base + 6, size, WithAlpha(pal::Black(), 0.25f));
  for (int y = 0; y < 104; ++y)
    for (int xx = 0; xx < w; ++xx) {
      float a = fill.At(xx, y).a;
      if (a <= 0) continue;
      Color g = Mix(Hex(0xFFF6DC), Hex(0xE0A030), Clamp01((y - 20) / 70.0f));
      img.Put(xx, y, g, a);
    }
  font.SetWidthScale(1);
  return img;
}

Image MenuLabel(Font& font, const std::string& text) {
  Image img(144, 38);
  img.RoundRect(0, 2, 144, 36, 12, WithAlpha(pal::DeepNavy(), 0.7f));
  font.DrawCentred(img, text, 73, 29, 24, WithAlpha(pal::Black(), 0.5f));
  font.DrawCentred(img, text, 72, 27, 24, pal::Cream());
  return img;
}

Image CursorFrame() {
  // 275 x 134; the label sits at (25, 23) to (169, 61) inside it.
  Image img(275, 134);
  img.RoundRect(16, 15, 178, 69, 14, WithAlpha(pal::Cyan(), 0.18f));
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks right over left and bit 1 bottom over top, while sx and sy point the arms
    // inwards. For i = 3 the corner is (178, 69) and the arms end at x = 156 and y = 55.
    float x = (i & 1) ? 178 : 16, y = (i & 2) ? 69 : 15, sx = (i & 1) ? -1 : 1, sy = (i & 2) ? -1 : 1;
    img.Line(x, y, x + sx * 22, y, 4, pal::Cyan());
    img.Line(x, y, x, y + sy * 14, 4, pal::Cyan());
  }
  // A small plane pointing at the label.
  img.Polygon({{2, 30}, {14, 42}, {2, 54}, {6, 42}}, pal::Cream());
  return img;
}

Image MaskLinear() {
  Image m(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // A ramp from left to right makes up 0.85 of the value and noise the other 0.15, which
      // roughens the front between dark and light.
      float v = x / 639.0f * 0.85f + 0.15f * Fbm(x / 40.0f, y / 40.0f, 3, 91);
      m.At(x, y) = WithAlpha(Mix(pal::Black(), pal::White(), Clamp01(v)), 1);
    }
  return m;
}

Image MaskRadial() {
  Image m(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // 400 is the distance from the centre to a corner, so d is about 1 there.
      float d = std::hypot(x - 320.0f, y - 240.0f) / 400.0f;
      float a = std::atan2(y - 240.0f, x - 320.0f);
      // The sine adds eight shallow ripples around the circle. A whole number of them is needed
      // for the pattern to meet where atan2 jumps from pi to -pi.
      float v = Clamp01(d * 0.9f + 0.05f * std::sin(a * 8));
      m.At(x, y) = WithAlpha(Mix(pal::Black(), pal::White(), v), 1);
    }
  return m;
}

Image TeamLogo(Font& bold, Font& jp) {
  Image img(640, 480, pal::Black());
  // A pinwheel over the studio's name.
  for (int i = 0; i < 4; ++i) {
    float a = i * 1.5707963f;
    Color c = i % 2 ? pal::Cyan() : pal::Orange();
    img.Polygon({{320, 190},
                 {320 + std::cos(a) * 80, 190 + std::sin(a) * 80},
                 {320 + std::cos(a + 0.9f) * 56, 190 + std::sin(a + 0.9f) * 56}},
                c);
  }
  img.Disc(320, 190, 9, pal::Cream());
  img.Line(320, 190, 320, 300, 5, pal::Cream());
  bold.DrawCentred(img, "STARGLADE TEAM", 320, 360, 40, pal::Cream());
  jp.DrawCentred(img, "スターグレイド制作チーム", 320, 400, 22, pal::Brass());
  return img;
}

Image ControlsCard(Font& jp) {
  // 512 x 256, shown whole and unscaled while O is held. The overlay is loaded without a
  // colour key, so the card is opaque to its corners: a rounded card on a navy ground.
  Image img(512, 256);
  img.Fill(pal::Navy());
  img.RoundRect(0, 0, 512, 256, 24, pal::DeepNavy());
  img.RoundRect(4, 4, 508, 252, 20, WithAlpha(pal::Brass(), 0.0f));
  img.Ring(40, 36, 16, 3, pal::Brass());
  jp.Draw(img, "操作のしかた", 66, 46, 26, pal::Brass());
  const char* lines[] = {"↑ ↓　機首を上げる / 下げる", "← →　左右に傾ける", "A  S　左右に向きを変える",
                         "Z　加速　　Tab　ブースト", "Space　機銃　　C　ミサイル", "Enter　会話を進める"};
  // Baselines go from 90 to 230 in steps of 28, so a seventh line would land at 258, below the
  // card. The count has to match the array.
  for (int i = 0; i < 6; ++i) jp.Draw(img, lines[i], 40, 90.0f + i * 28, 20, pal::Cream());
  return img;
}

}  // namespace

// Paints each picture in memory and saves it straight away. The three fonts are opened once and
// shared, which relies on Letter restoring the width scale it changes.
void WriteScreenImages(Output& out) {
  Font bold(FontFace::kSansBold), serif(FontFace::kSerifBold), jp(FontFace::kGothic);

  SaveBmp24(out, kBmp + "teamlogo.bmp", TeamLogo(bold, jp));
  SaveBmp24Opaque(out, kBmp + "ADV/am6.bmp", ControlsCard(jp));

  // Title letters S, T, A, R, GL, (A again), DE, sized around their rotation centres.
  SavePng(out, kBmp + "S.png", Letter(serif, "S", 64));
  SavePng(out, kBmp + "T.png", Letter(serif, "T", 62));
  SavePng(out, kBmp + "A.png", Letter(serif, "A", 70));
  SavePng(out, kBmp + "R.png", Letter(serif, "R", 62));
  // The second A (sprite 15, at 416, 70, turned) stands where a full-width "GL" would end:
  // the pair is condensed and set from the left so the L's foot stays clear of the A at
  // every sway position.
  SavePng(out, kBmp + "GL.png", Letter(serif, "GL", 124, 0.55f, 3));
  SavePng(out, kBmp + "DE.png", Letter(serif, "DE", 150));
  SavePng(out, kBmp + "START.png", MenuLabel(bold, "START"));
  SavePng(out, kBmp + "OPTION.png", MenuLabel(bold, "OPTION"));
  SavePng(out, kBmp + "END.png", MenuLabel(bold, "END"));
  SavePng(out, kBmp + "waku.png", CursorFrame());

  // Adventure pictures.
  SaveJpeg(out, kAdv + "harbor.jpg", Harbor());
  // The last argument is given as true for pictures painted from edge to edge; the sprites with
  // clear areas leave it out.
  SavePng(out, kAdv + "workshop.png", Workshop(), true);
  SavePng(out, kAdv + "sky.png", SkyScene(), true);
  SavePng(out, kAdv + "sunset.png", Sunset(), true);
  SaveJpeg(out, kAdv + "night.jpg", Night());
  SavePng(out, kAdv + "sora.png", Portrait(SoraLooks(), false));
  // A 24-bit BMP has no alpha channel, so the clear surround is left to SaveBmp24 and not to the
  // opaque variant used for the controls card.
  SaveBmp24(out, kAdv + "mina.bmp", Portrait(MinaLooks(), false));
  SavePng(out, kAdv + "gantetsu.png", Portrait(GanLooks(), true));
  SavePng(out, kAdv + "face_sora.png", Face(SoraLooks()));
  SavePng(out, kAdv + "face_mina.png", Face(MinaLooks()));
  SavePng(out, kAdv + "face_gan.png", Face(GanLooks()));
  SavePng(out, kAdv + "frame.png", MessageFrame(608, 136, false));
  SavePng(out, kAdv + "frame_s.png", MessageFrame(480, 104, true));
  const char* titles[] = {"第1話　港の朝", "第2話　夕暮れの海", "第3話　夕焼けの飛行船", "最終話　港の夜"};
  // Files are numbered card1 to card4, one above the array index. A new title needs the loop bound
  // raised as well.
  for (int i = 0; i < 4; ++i)
    SavePng(out, kAdv + "card" + std::to_string(i + 1) + ".png", ChapterCard(jp, titles[i]));
  SavePng(out, kAdv + "emblem.png", Emblem());
  SavePng(out, kAdv + "mask_wipe.png", MaskLinear(), true);
  SavePng(out, kAdv + "mask_circle.png", MaskRadial(), true);
}

}  // namespace dd
