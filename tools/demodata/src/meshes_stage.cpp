// Meshes of the title, the stage and the result scene in DATA/xfile, with the textures they
// name beside them: the propeller craft and its propellers, the enemies, the missile, the
// balloon carrier, sky domes, seas, the atoll, and the result scene's models.
#include <cmath>
#include <string>

#include "generators.hpp"
#include "image_files.hpp"
#include "mesh.hpp"
#include "palette.hpp"

namespace dd {

namespace {

const std::string kDir = "DATA/xfile/";

Mat4 S(float x, float y, float z) { return Mat4::Scaling(x, y, z); }
Mat4 T(float x, float y, float z) { return Mat4::Translation(x, y, z); }
Mat4 RX(float d) { return Mat4::RotationX(d); }
Mat4 RY(float d) { return Mat4::RotationY(d); }
Mat4 RZ(float d) { return Mat4::RotationZ(d); }

Image Livery() {
  // The craft's body texture: cream with a blue band and a red nose ring (u round, v along).
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float v = y / 127.0f;
      Color c = pal::Cream();
      if (v > 0.45f && v < 0.6f) c = Hex(0x2A5AA0);
      if (v > 0.93f) c = pal::Red();
      float n = Fbm(x / 16.0f, y / 16.0f, 3, 3);
      c = Mix(c, Hex(0x605040), (n - 0.5f) * 0.15f + 0.05f);
      img.At(x, y) = WithAlpha(c, 1);
    }
  return img;
}

Image SkyTexture(Color zenith, Color horizon, Color below, Color glow, float glowU) {
  // v from the top (0) to the bottom (1) of the dome; the horizon at v 0.5.
  Image img(64, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 64; ++x) {
      float v = y / 255.0f;
      Color c = v < 0.5f ? Mix(zenith, horizon, std::pow(v / 0.5f, 2.2f)) : Mix(horizon, below, std::pow((v - 0.5f) / 0.5f, 0.5f));
      float g = std::exp(-std::pow((x / 63.0f - glowU) * 4, 2)) * std::exp(-std::pow((v - 0.48f) * 10, 2));
      c = Mix(c, glow, Clamp01(g));
      img.At(x, y) = WithAlpha(c, 1);
    }
  return img;
}

Image SeaTexture(Color deep, Color light, int seed) {
  // 128 x 128, tiling: noise with period 8 cells.
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float n = Fbm(x / 16.0f, y / 16.0f, 4, seed, 8);
      float w = Fbm(x / 8.0f, y / 32.0f, 3, seed + 9, 16);
      Color c = Mix(deep, light, Clamp01(n * 1.2f - 0.2f));
      c = Mix(c, pal::White(), Clamp01((w - 0.68f) * 4) * 0.6f);
      img.At(x, y) = WithAlpha(c, 1);
    }
  return img;
}

Image RockTexture() {
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float n = Fbm(x / 12.0f, y / 12.0f, 5, 61, 10);
      Color c = Mix(Hex(0x5A5048), Hex(0xA89880), n);
      if (n > 0.62f) c = Mix(c, Hex(0x5A7A40), (n - 0.62f) * 3);
      img.At(x, y) = WithAlpha(c, 1);
    }
  return img;
}

Image StripeTexture(Color a, Color b, int stripes) {
  Image img(128, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      Color c = ((x * stripes / 128) % 2) ? a : b;
      float n = Fbm(x / 10.0f, y / 10.0f, 3, 71);
      img.At(x, y) = WithAlpha(Mix(c, pal::Black(), (n - 0.5f) * 0.2f + 0.05f), 1);
    }
  return img;
}

// The craft: fuselage along +z at height 1.0, wings to x +-2.5, tail, canopy.
void Craft(Output& out) {
  Mesh m;
  int body = m.AddMaterial(Mat(0xFFFFFF, "m3.png", 0.3f));  // subset 0: drawn unlit on the title
  int wing = m.AddMaterial(Mat(0x3A6AB0, "", 0.3f));
  int glass = m.AddMaterial(Mat(0x9AD8F0, "", 0.8f));
  int trim = m.AddMaterial(Mat(0xD04030, "", 0.3f));
  m.Loft({{-3.0f, 0, 1.15f, 0, 0},
          {-2.6f, 0, 1.12f, 0.14f, 0.18f},
          {-1.4f, 0, 1.05f, 0.32f, 0.36f},
          {-0.2f, 0, 1.0f, 0.46f, 0.48f},
          {0.6f, 0, 1.02f, 0.48f, 0.48f},
          {1.0f, 0, 1.05f, 0.4f, 0.4f},
          {1.12f, 0, 1.05f, 0.3f, 0.3f}},
         16, Mat4(), body);
  m.PlanarUv(0, {0.5f, 0, 0}, 1.0f, 0.5f, {0, 0, 1}, 0.24f, 0.72f);
  Wing(m, 2.2f, 1.2f, 0.55f, 0.16f, 0.25f, T(0.3f, 0.82f, 0.2f), wing);
  Wing(m, 2.2f, 1.2f, 0.55f, 0.16f, 0.25f, S(-1, 1, 1) * T(-0.3f, 0.82f, 0.2f), wing);
  Wing(m, 0.95f, 0.55f, 0.3f, 0.08f, 0.2f, T(0.1f, 1.12f, -2.55f), wing);
  Wing(m, 0.95f, 0.55f, 0.3f, 0.08f, 0.2f, S(-1, 1, 1) * T(-0.1f, 1.12f, -2.55f), wing);
  Wing(m, 0.75f, 0.6f, 0.3f, 0.07f, 0.3f, RZ(90) * T(0, 1.3f, -2.55f), trim);
  m.Sphere(12, 8, S(0.3f, 0.22f, 0.55f) * T(0, 1.42f, 0.05f), glass);
  // Wing-tip lights.
  m.Sphere(6, 4, S(0.08f, 0.08f, 0.08f) * T(2.5f, 0.82f, 0.15f), trim);
  m.Sphere(6, 4, S(0.08f, 0.08f, 0.08f) * T(-2.5f, 0.82f, 0.15f), trim);
  m.Save(out, kDir + "m3.x");
  SavePng(out, kDir + "m3.png", Livery(), true);
}

void Propellers(Output& out) {
  for (const char* name : {"p1.x", "puro.x"}) {
    Mesh m;
    int blade = m.AddMaterial(Mat(0x8A6A40, "", 0.2f));
    int hub = m.AddMaterial(Mat(0xD04030, "", 0.5f));
    Propeller(m, name[0] == 'p' && name[1] == '1' ? 3 : 2, 0.95f, 0.14f, blade, hub);
    m.Save(out, kDir + name);
  }
  // The carrier's engines (also the airship's jet rotors): a bigger four-blade fan.
  Mesh k;
  int blade = k.AddMaterial(LitMat(0x505860, "", 0.4f));
  int hub = k.AddMaterial(LitMat(0xE0A030, "", 0.5f));
  Propeller(k, 4, 2.0f, 0.35f, blade, hub);
  k.Save(out, kDir + "kp.x");
}

void Enemies(Output& out) {
  {
    // ZAKO1: a round drone with a red eye; its paddle arms spin about x.
    Mesh m;
    int hull = m.AddMaterial(LitMat(0x6A7078, "", 0.5f));
    int eye = m.AddMaterial(LitMat(0xFF3020, "", 0.9f));
    int fin = m.AddMaterial(LitMat(0xC8A04A, "", 0.3f));
    m.Sphere(14, 10, S(1.2f, 0.9f, 1.5f), hull);
    m.Sphere(8, 6, S(0.35f, 0.35f, 0.2f) * T(0, 0.15f, 1.38f), eye);
    Wing(m, 0.8f, 0.9f, 0.4f, 0.12f, 0.5f, RZ(90) * T(0, 0.7f, -0.6f), fin);
    m.Save(out, kDir + "z1.x");
    Mesh a;
    int metal = a.AddMaterial(LitMat(0xC8A04A, "", 0.5f));
    int hub = a.AddMaterial(LitMat(0x404448, "", 0.3f));
    for (int side = -1; side <= 1; side += 2) {
      a.Loft({{0, 0, 0, 0.25f, 0.25f}, {0.5f, 0, 0, 0.25f, 0.25f}}, 10, RY(90) * T(side > 0 ? 1.1f : -1.6f, 0, 0), hub);
      for (int k = 0; k < 4; ++k)
        a.Box(S(0.12f, 1.6f, 0.22f) * RX(45.0f * k) * T(side * 1.35f, 0, 0), metal);
    }
    a.Save(out, kDir + "z1arm.x");
  }
  {
    // ZAKO2: a dark gun fighter with swept wings, nose +z.
    Mesh m;
    int hull = m.AddMaterial(LitMat(0x3A3E48, "", 0.5f));
    int wing = m.AddMaterial(LitMat(0x8A2A2A, "", 0.4f));
    int glass = m.AddMaterial(LitMat(0xFFB040, "", 0.9f));
    m.Loft({{-2.4f, 0, 0, 0, 0},
            {-2.0f, 0, 0, 0.4f, 0.35f},
            {0.0f, 0, 0, 0.6f, 0.5f},
            {1.6f, 0, 0, 0.35f, 0.3f},
            {2.6f, 0, 0, 0, 0}},
           12, Mat4(), hull);
    Wing(m, 2.6f, 1.8f, 0.5f, 0.14f, 1.2f, T(0.4f, -0.05f, 0.3f), wing);
    Wing(m, 2.6f, 1.8f, 0.5f, 0.14f, 1.2f, S(-1, 1, 1) * T(-0.4f, -0.05f, 0.3f), wing);
    Wing(m, 1.0f, 0.8f, 0.3f, 0.08f, 0.5f, RZ(70) * T(0.2f, 0.3f, -1.8f), wing);
    Wing(m, 1.0f, 0.8f, 0.3f, 0.08f, 0.5f, RZ(110) * T(-0.2f, 0.3f, -1.8f), wing);
    m.Sphere(10, 6, S(0.32f, 0.26f, 0.7f) * T(0, 0.38f, 0.6f), glass);
    m.Save(out, kDir + "z2.x");
  }
  {
    // The homing missile: a slim body with four fins, nose +z.
    Mesh m;
    int body = m.AddMaterial(LitMat(0xE8E0D0, "", 0.5f));
    int tip = m.AddMaterial(LitMat(0xD04030, "", 0.5f));
    m.Loft({{-0.8f, 0, 0, 0.1f, 0.1f}, {0.5f, 0, 0, 0.12f, 0.12f}, {0.8f, 0, 0, 0, 0}}, 10, Mat4(), body);
    m.Sphere(8, 5, S(0.1f, 0.1f, 0.12f) * T(0, 0, 0.62f), tip);
    for (int k = 0; k < 4; ++k) m.Box(S(0.5f, 0.03f, 0.35f) * T(0.25f, 0, -0.6f) * RZ(90.0f * k), tip);
    m.Save(out, kDir + "misairu.x");
  }
  {
    // FLYINGBASE: a striped balloon about 30 in radius over a gondola; the engines hang at
    // (+-5.2, -4.41, -1.71) and fighters leave from (0, 0, -10), below the envelope.
    Mesh m;
    int env = m.AddMaterial(LitMat(0xFFFFFF, "kikyu.png", 0.2f));
    int gond = m.AddMaterial(LitMat(0x6A4A30, "", 0.2f));
    int metal = m.AddMaterial(LitMat(0x505860, "", 0.5f));
    size_t first = m.VertexCount();
    m.Sphere(28, 16, S(13, 11, 28) * T(0, 12.5f, 0), env);
    m.PlanarUv(first, {1.0f / 26, 0, 0}, 1.0f, 0.5f, {0, -1.0f / 22, 0}, 1.0f, 1.07f);
    m.Box(S(8, 2.6f, 14) * T(0, -3.7f, 0), gond);
    for (int k = 0; k < 4; ++k)
      m.Box(S(0.4f, 4.6f, 0.4f) * T((k & 1) ? 3.2f : -3.2f, 0.2f, (k & 2) ? 5.0f : -5.0f), metal);
    for (int side = -1; side <= 1; side += 2) {
      m.Loft({{-2.4f, 0, 0, 0.7f, 0.7f}, {0.6f, 0, 0, 0.8f, 0.8f}, {1.0f, 0, 0, 0, 0}}, 12,
             T(side * 5.2f, -4.41f, -1.71f), metal);
      m.Box(S(2.0f, 0.3f, 0.8f) * T(side * 4.4f, -4.2f, -1.7f), metal);
    }
    Wing(m, 8, 8, 4, 0.4f, 3, RZ(90) * T(0, 20, -24), gond);
    Wing(m, 7, 8, 4, 0.4f, 3, T(2, 12.5f, -25), gond);
    Wing(m, 7, 8, 4, 0.4f, 3, S(-1, 1, 1) * T(-2, 12.5f, -25), gond);
    m.Save(out, kDir + "kikyu.x");
    SavePng(out, kDir + "kikyu.png", StripeTexture(pal::Red(), pal::Cream(), 8), true);
  }
}

void Fields(Output& out) {
  // Sky domes: unit spheres seen from inside, drawn unlit, so their textures carry the colour;
  // the horizon matches each stage's fog colour.
  {
    Mesh m;
    m.Sphere(24, 16, Mat4(), m.AddMaterial(Mat(0xFFFFFF, "sky.png", 0)), true);
    m.Save(out, kDir + "s.x");
    SavePng(out, kDir + "sky.png", SkyTexture(Hex(0x3A78D0), pal::SkyBlue(), Hex(0x8AA8C8), Hex(0xFFF8E0), 0.7f), true);
  }
  {
    Mesh m;
    m.Sphere(24, 16, Mat4(), m.AddMaterial(Mat(0xFFFFFF, "sky2.png", 0)), true);
    m.Save(out, kDir + "s2.x");
    SavePng(out, kDir + "sky2.png", SkyTexture(Hex(0x3A2A70), pal::Sunset(), Hex(0x603018), Hex(0xFFE090), 0.5f), true);
  }
  // Seas: a 3000-unit grid (30000 in the world at scale 10), texture repeating every 60 units.
  {
    Mesh m;
    m.Grid(1500, 24, 60, Mat4(), m.AddMaterial(Mat(0xFFFFFF, "sea.png", 0)));
    m.Save(out, kDir + "sea_.x");
    SavePng(out, kDir + "sea.png", SeaTexture(Hex(0x1A4A7A), Hex(0x4A8AB8), 5), true);
  }
  {
    Mesh m;
    m.Grid(1500, 24, 60, Mat4(), m.AddMaterial(Mat(0xFFFFFF, "sea2.png", 0)));
    m.Save(out, kDir + "sea2.x");
    SavePng(out, kDir + "sea2.png", SeaTexture(Hex(0x301828), Hex(0xB05A20), 6), true);
  }
  // The atoll of the later stages: a ring of rock round the lagoon where the second boss
  // rises; at scale 1900 its inner shore lies about 1800 from the centre.
  {
    Mesh m;
    int rock = m.AddMaterial(Mat(0xFFFFFF, "rock.png", 0.1f));
    m.Revolve({{0.92f, -0.6f}, {0.95f, 0.3f}, {1.02f, 0.42f}, {1.15f, 0.46f}, {1.3f, 0.3f}, {1.42f, -0.6f}}, 48,
              Mat4(), rock, [](float a, float y) {
                return 0.06f * std::sin(a * 5) * (0.5f + y) + 0.04f * std::sin(a * 13 + 1);
              });
    m.PlanarUv(0, {1, 0, 0}, 6.0f, 0, {0, 0, 1}, 6.0f, 0);
    m.Save(out, kDir + "sute2.x");
    SavePng(out, kDir + "rock.png", RockTexture(), true);
  }
}

Image FaceTexture() {
  // The result scene's mascot: a round yellow bird's face (front at u 0.5).
  Image img(128, 128, Hex(0xFFD040));
  img.Disc(50, 58, 9, Hex(0x202020));
  img.Disc(78, 58, 9, Hex(0x202020));
  img.Disc(52, 55, 3, pal::White());
  img.Disc(80, 55, 3, pal::White());
  img.Polygon({{56, 72}, {72, 72}, {64, 84}}, pal::Orange());
  img.Disc(40, 76, 7, WithAlpha(Hex(0xFF8080), 0.6f));
  img.Disc(88, 76, 7, WithAlpha(Hex(0xFF8080), 0.6f));
  return img;
}

void ResultModels(Output& out) {
  {
    // "f": the mascot, a ball standing on the ground, drawn unlit.
    Mesh m;
    int body = m.AddMaterial(Mat(0xFFFFFF, "f.png", 0));
    size_t first = m.VertexCount();
    m.Sphere(20, 14, T(0, 1, 0), body);
    m.PlanarUv(first, {0.5f, 0, 0}, 1.0f, 0.5f, {0, -0.5f, 0}, 1.0f, 1.0f);
    m.Sphere(8, 6, S(0.35f, 0.5f, 0.2f) * RZ(30) * T(0.95f, 1.0f, 0), body);
    m.Sphere(8, 6, S(0.35f, 0.5f, 0.2f) * RZ(-30) * T(-0.95f, 1.0f, 0), body);
    // The face looks at the camera (-z); mirror the texture onto the front.
    m.Save(out, kDir + "f.x");
    SavePng(out, kDir + "f.png", FaceTexture(), true);
  }
  {
    // Reward 1: a gift box with a ribbon.
    Mesh m;
    int box = m.AddMaterial(Mat(0xFFFFFF, "gift.png", 0));
    m.Box(S(1.2f, 1.0f, 1.2f) * T(0, 0.5f, 0), box);
    m.Box(S(1.3f, 0.2f, 1.3f) * T(0, 1.05f, 0), box);
    m.Sphere(8, 6, S(0.3f, 0.25f, 0.3f) * T(0, 1.3f, 0), box);
    m.Save(out, kDir + "aitem1.x");
    Image g(64, 64, Hex(0x40A0E0));
    g.Rect(26, 0, 38, 64, pal::Red());
    g.Rect(0, 26, 64, 38, pal::Red());
    SavePng(out, kDir + "gift.png", g, true);
  }
  {
    // Reward 2: a flight jacket (body, sleeves, collar).
    Mesh m;
    int cloth = m.AddMaterial(Mat(0xFFFFFF, "jacket.png", 0));
    m.Loft({{0, 0, 0, 0.55f, 0.3f}, {0.7f, 0, 0, 0.6f, 0.32f}, {1.3f, 0, 0, 0.5f, 0.3f}, {1.4f, 0, 0, 0.2f, 0.15f}},
           14, RX(-90), cloth);
    m.Loft({{0, 0, 0, 0.16f, 0.16f}, {0.9f, 0, 0, 0.13f, 0.13f}}, 10, RY(90) * RZ(-35) * T(0.5f, 1.15f, 0), cloth);
    m.Loft({{0, 0, 0, 0.16f, 0.16f}, {0.9f, 0, 0, 0.13f, 0.13f}}, 10, RY(-90) * RZ(35) * T(-0.5f, 1.15f, 0), cloth);
    m.PlanarUv(0, {0.8f, 0, 0}, 1.0f, 0.5f, {0, -0.7f, 0}, 1.0f, 1.0f);
    m.Save(out, kDir + "fuku.x");
    Image j(64, 64, Hex(0x7A4A2A));
    j.Rect(30, 0, 34, 64, Hex(0xC8A04A));
    j.Rect(0, 0, 64, 8, Hex(0xF2E6C8));
    SavePng(out, kDir + "jacket.png", j, true);
  }
  {
    // Reward 3: a gold medal on a ribbon.
    Mesh m;
    int gold = m.AddMaterial(Mat(0xFFFFFF, "medal.png", 0));
    m.Loft({{-0.1f, 0, 0, 0.8f, 0.8f}, {0.1f, 0, 0, 0.8f, 0.8f}}, 24, T(0, 1.0f, 0), gold);
    m.PlanarUv(0, {0.6f, 0, 0}, 1.0f, 0.5f, {0, -0.6f, 0}, 1.0f, 1.1f);
    m.Box(S(0.45f, 0.7f, 0.05f) * T(0, 2.05f, 0), gold);
    m.Save(out, kDir + "rei.x");
    Image g(64, 64, Hex(0xE8B030));
    g.Ring(32, 32, 24, 3, Hex(0xFFF0A0));
    g.Polygon({{32, 14}, {37, 28}, {52, 28}, {40, 37}, {44, 51}, {32, 42}, {20, 51}, {24, 37}, {12, 28}, {27, 28}},
              Hex(0xFFF6C0));
    SavePng(out, kDir + "medal.png", g, true);
  }
}

}  // namespace

// A wing or tail surface along +x from the root: a flattened loft turned onto the x axis.
void Wing(Mesh& m, float span, float rootChord, float tipChord, float thickness, float sweep, const Mat4& xf,
          int mat) {
  // Loft along local z = span; cross-sections are ellipses (chord along x, thickness along y),
  // then the whole is turned so the span runs along +x and the chord along z.
  std::vector<Section> secs;
  for (int i = 0; i <= 4; ++i) {
    float t = i / 4.0f;
    float chord = rootChord + (tipChord - rootChord) * t;
    float r = i == 4 ? 0.0f : 1.0f;
    secs.push_back({span * t, -sweep * t, 0, chord / 2 * (i == 4 ? 0.6f : r), thickness / 2 * (i == 4 ? 0.6f : r)});
  }
  // Local loft axes: x = chord, y = thickness, z = span. Map z -> +x, x -> +z.
  Mat4 turn;
  turn.m[0][0] = 0; turn.m[0][2] = 1;
  turn.m[2][0] = 1; turn.m[2][2] = 0;
  m.Loft(secs, 10, turn * xf, mat);
}

void Propeller(Mesh& m, int blades, float radius, float width, int bladeMat, int hubMat, const Mat4& xf) {
  for (int i = 0; i < blades; ++i) {
    float a = 360.0f * i / blades;
    std::vector<Section> secs = {{0.0f, 0, 0, width * 0.5f, 0.04f},
                                 {radius * 0.5f, 0, 0, width, 0.05f},
                                 {radius * 0.95f, 0, 0, width * 0.7f, 0.04f},
                                 {radius, 0, 0, 0, 0}};
    // Blade along local z, turned into the xy plane at angle a with a small pitch.
    m.Loft(secs, 8, RZ(12) * RX(-90) * RZ(a) * xf, bladeMat);
  }
  m.Loft({{-0.25f, 0, 0, 0.18f, 0.18f}, {0.05f, 0, 0, 0.2f, 0.2f}, {0.3f, 0, 0, 0, 0}}, 12, xf, hubMat);
}

void WriteStageMeshes(Output& out) {
  Craft(out);
  Propellers(out);
  Enemies(out);
  Fields(out);
  ResultModels(out);
}

}  // namespace dd
