// The three bosses in DATA/MDF: each folder holds its model-tree file, one mesh per node
// (named as the node), the textures those meshes name, and MDF/root.x for the root.
// Every boss faces +z in its own frame.
//   BOSS1, the scrap machine: drawn unlit (textures carry its colours); the body is scaled
//     by 50 in the game, so its parts are laid out in body units about 1 across.
//   BOSS2, the creature of the sea: world units; rises to a root height 15 above the water.
//   飛空挺, the airship: the body is scaled by 25 in the game.
#include <cmath>
#include <string>

#include "catalog.hpp"
#include "generators.hpp"
#include "image_files.hpp"
#include "mesh.hpp"
#include "modeltree.hpp"
#include "palette.hpp"

namespace dd {

namespace {

Mat4 S(float x, float y, float z) { return Mat4::Scaling(x, y, z); }
Mat4 T(float x, float y, float z) { return Mat4::Translation(x, y, z); }
Mat4 RX(float d) { return Mat4::RotationX(d); }
Mat4 RY(float d) { return Mat4::RotationY(d); }
Mat4 RZ(float d) { return Mat4::RotationZ(d); }

Image Plates(Color base, Color dark, int seed, bool rivets) {
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float n = Fbm(x / 10.0f, y / 10.0f, 4, seed);
      Color c = Mix(dark, base, Clamp01(n * 1.3f - 0.1f));
      if (x % 32 < 2 || y % 32 < 2) c = Mix(c, pal::Black(), 0.5f);
      img.At(x, y) = WithAlpha(c, 1);
    }
  if (rivets)
    for (int y = 6; y < 128; y += 32)
      for (int x = 6; x < 128; x += 16) img.Disc(x, y, 2, Hex(0xD8C8A0));
  return img;
}

std::string Dir(size_t boss) { return "DATA/MDF/" + BossFolders()[boss].folder + "/"; }

void SaveTree(Output& out, size_t boss, const std::vector<TreeNodeSpec>& nodes) {
  out.Write(Dir(boss) + BossFolders()[boss].treeFile, EncodeModelTree(nodes));
}

void RootMesh(Output& out, size_t boss) {
  // The root's mesh: a small dark core inside the body.
  Mesh m;
  m.Sphere(8, 6, S(0.5f, 0.5f, 0.5f), m.AddMaterial(Mat(0x202020)));
  m.Save(out, Dir(boss) + "MDF/root.x");
}

void Gun(Mesh& m, float scale, int mount, int barrel) {
  m.Sphere(10, 8, S(0.22f, 0.2f, 0.22f) * Mat4::Scaling(scale), mount);
  m.Loft({{0.0f, 0, 0, 0.08f, 0.08f}, {0.7f, 0, 0, 0.07f, 0.07f}, {0.78f, 0, 0, 0.1f, 0.1f}, {0.85f, 0, 0, 0.1f, 0.1f}},
         10, Mat4::Scaling(scale), barrel);
}

void ScrapMachine(Output& out) {
  const size_t b = 0;
  auto mats = [](Mesh& m) {
    int rust = m.AddMaterial(Mat(0xFFFFFF, "rust.png"));
    int steel = m.AddMaterial(Mat(0xFFFFFF, "steel.png"));
    return std::make_pair(rust, steel);
  };
  {
    Mesh m;  // kara.x: the drum body
    auto [rust, steel] = mats(m);
    m.Loft({{-1.0f, 0, 0, 0.9f, 0.9f}, {-0.8f, 0, 0, 1.1f, 1.05f}, {0.8f, 0, 0, 1.1f, 1.05f}, {1.0f, 0, 0, 0.9f, 0.9f}},
           20, Mat4(), rust);
    m.PlanarUv(0, {0.5f, 0, 0}, 1, 0.5f, {0, 0.5f, 0.5f}, 1, 0.5f);
    for (int k = 0; k < 8; ++k) m.Box(S(0.3f, 0.12f, 2.1f) * T(0, 1.06f, 0) * RZ(45.0f * k), steel);
    m.Save(out, Dir(b) + "kara.x");
  }
  {
    Mesh m;  // kami.x: the crown, a dome with spikes
    auto [rust, steel] = mats(m);
    m.Sphere(16, 8, S(0.75f, 0.45f, 0.75f), steel);
    for (int k = 0; k < 6; ++k)
      m.Loft({{0, 0, 0, 0.12f, 0.12f}, {0.5f, 0, 0, 0, 0}}, 8, RX(-70) * RY(60.0f * k) * T(0, 0.2f, 0), rust);
    m.Save(out, Dir(b) + "kami.x");
  }
  {
    Mesh m;  // kao.x: the face plate with eyes
    int face = m.AddMaterial(Mat(0xFFFFFF, "face.png"));
    m.Box(S(1.1f, 0.7f, 0.2f), face);
    m.Save(out, Dir(b) + "kao.x");
  }
  for (int side = 0; side < 2; ++side) {
    Mesh m;  // l_te.x / r_te.x: rocket fists, burners at the back (z -0.7)
    auto [rust, steel] = mats(m);
    m.Sphere(12, 8, S(0.42f, 0.38f, 0.5f), steel);
    for (int f = 0; f < 3; ++f) m.Box(S(0.12f, 0.14f, 0.3f) * T(-0.2f + 0.2f * f, 0.18f, 0.45f), rust);
    m.Loft({{-0.75f, 0, 0, 0.22f, 0.22f}, {-0.4f, 0, 0, 0.16f, 0.16f}, {-0.3f, 0, 0, 0.12f, 0.12f}}, 12, Mat4(), rust);
    m.Save(out, Dir(b) + (side ? "r_te.x" : "l_te.x"));
  }
  for (int side = 0; side < 2; ++side) {
    Mesh m;  // l_asi.x / r_asi.x: piston legs with a foot
    auto [rust, steel] = mats(m);
    m.Loft({{0, 0, 0, 0.2f, 0.2f}, {0.9f, 0, 0, 0.16f, 0.16f}}, 12, RX(90), steel);
    m.Box(S(0.55f, 0.25f, 0.8f) * T(0, -0.95f, 0.1f), rust);
    m.Sphere(10, 6, S(0.3f, 0.3f, 0.3f), rust);
    m.Save(out, Dir(b) + (side ? "r_asi.x" : "l_asi.x"));
  }
  for (int g = 1; g <= 6; ++g) {
    Mesh m;  // GunPos1.x to GunPos6.x: one gun each (the game draws GunPos1's mesh for all six)
    auto [rust, steel] = mats(m);
    Gun(m, 1.0f, rust, steel);
    m.Save(out, Dir(b) + "GunPos" + std::to_string(g) + ".x");
  }
  {
    Mesh m;  // AgoPoint.x: the jaw, where small craft come out
    auto [rust, steel] = mats(m);
    m.Box(S(0.8f, 0.12f, 0.25f), steel);
    for (int k = 0; k < 5; ++k)
      m.Loft({{0, 0, 0, 0.05f, 0.05f}, {0.14f, 0, 0, 0, 0}}, 6, RX(90) * T(-0.32f + 0.16f * k, -0.05f, 0.05f), rust);
    m.Save(out, Dir(b) + "AgoPoint.x");
  }
  {
    Mesh m;  // Taihou.x: the crown's cannon, the one part the game draws lit
    int rust = m.AddMaterial(LitMat(0xFFFFFF, "rust.png"));
    int steel = m.AddMaterial(LitMat(0xFFFFFF, "steel.png"));
    m.Sphere(10, 8, S(0.28f, 0.22f, 0.28f), rust);
    m.Loft({{0, 0, 0, 0.14f, 0.14f}, {0.8f, 0, 0, 0.12f, 0.12f}, {0.9f, 0, 0, 0.17f, 0.17f}}, 12, Mat4(), steel);
    m.Save(out, Dir(b) + "Taihou.x");
  }
  RootMesh(out, b);
  SavePng(out, Dir(b) + "rust.png", Plates(Hex(0xB8642A), Hex(0x5A2E16), 101, true), true);
  SavePng(out, Dir(b) + "steel.png", Plates(Hex(0x9AA0A8), Hex(0x4A5058), 102, false), true);
  {
    Image f(128, 128, Hex(0x6A6E74));
    f.Disc(36, 50, 16, Hex(0x200000));
    f.Disc(92, 50, 16, Hex(0x200000));
    f.Disc(36, 50, 9, Hex(0xFF4020));
    f.Disc(92, 50, 9, Hex(0xFF4020));
    for (int k = 0; k < 7; ++k) f.Rect(20 + k * 13, 88, 28 + k * 13, 108, Hex(0xE8E0C8));
    SavePng(out, Dir(b) + "face.png", f, true);
  }
  std::vector<TreeNodeSpec> nodes = {
      {0, 1, "kara.x", Mat4()},
      {1, 2, "kami.x", T(0, 1.25f, 0)},
      {2, 3, "AgoPoint.x", T(0, -0.15f, 0.8f)},
      {2, 4, "Taihou.x", T(0, 0.45f, 0.25f)},
      {1, 5, "kao.x", T(0, 0.25f, 1.05f)},
      {1, 6, "l_te.x", T(-1.65f, 0.1f, 0.35f)},
      {1, 7, "r_te.x", T(1.65f, 0.1f, 0.35f)},
      {1, 8, "l_asi.x", T(-0.7f, -1.2f, 0)},
      {1, 9, "r_asi.x", T(0.7f, -1.2f, 0)},
      {1, 10, "GunPos1.x", T(-1.05f, 0.95f, 0.5f)},
      {1, 11, "GunPos2.x", T(1.05f, 0.95f, 0.5f)},
      {1, 12, "GunPos3.x", T(-1.2f, -0.4f, 0.8f)},
      {1, 13, "GunPos4.x", T(1.2f, -0.4f, 0.8f)},
      {1, 14, "GunPos5.x", T(-0.6f, 0.7f, -1.1f)},
      {1, 15, "GunPos6.x", T(0.6f, 0.7f, -1.1f)},
  };
  SaveTree(out, b, nodes);
}

void SeaCreature(Output& out) {
  const size_t b = 1;
  auto skin = [](Mesh& m) { return m.AddMaterial(LitMat(0xFFFFFF, "skin.png", 0.4f)); };
  {
    Mesh m;  // karada_x.x: the torso, reaching deep under the water
    int s = skin(m);
    m.Loft({{-34, 0, 0, 12, 10}, {-10, 0, 0, 14, 12}, {6, 0, 0, 13, 11}, {16, 0, 0, 8, 7}, {19, 0, 0, 0, 0}}, 20,
           RX(-90), s);
    m.PlanarUv(0, {1.0f / 16, 0, 0}, 1, 0.5f, {0, -1.0f / 40, 0}, 1, 0.5f);
    m.Save(out, Dir(b) + "karada_x.x");
  }
  {
    Mesh m;  // atama_x.x: the head, a wide dome with a crest and a jaw
    int s = skin(m);
    int horn = m.AddMaterial(LitMat(0xE8E0C8, "", 0.5f));
    size_t first = m.VertexCount();
    m.Sphere(20, 12, S(12, 9, 13), s);
    m.PlanarUv(first, {1.0f / 14, 0, 0}, 1, 0.5f, {0, -1.0f / 14, 0}, 1, 0.5f);
    for (int k = 0; k < 5; ++k)
      m.Loft({{0, 0, 0, 1.6f, 1.6f}, {6.0f - k * 0.6f, 0, 0, 0, 0}}, 8, RX(-60 + 15.0f * k) * T(0, 7, 4 - 4.0f * k), horn);
    for (int k = 0; k < 6; ++k)
      m.Loft({{0, 0, 0, 0.8f, 0.8f}, {2.5f, 0, 0, 0, 0}}, 6, RX(100) * T(-6 + 2.4f * k, -4.5f, 10.5f), horn);
    m.Save(out, Dir(b) + "atama_x.x");
  }
  for (int e = 0; e < 2; ++e) {
    Mesh m;  // h_me_x.x / m_me_x.x: the eyes, looking along +z
    int white = m.AddMaterial(LitMat(0xFFE060, "", 0.9f));
    int pupil = m.AddMaterial(LitMat(0x101010, "", 0.9f));
    m.Sphere(14, 10, S(3, 3, 3), white);
    m.Sphere(10, 6, S(1.3f, 2.0f, 0.8f) * T(0, 0, 2.6f), pupil);
    m.Save(out, Dir(b) + (e ? "m_me_x.x" : "h_me_x.x"));
  }
  for (int side = 0; side < 2; ++side) {
    Mesh m;  // mude_x.x (right, +x) / hude_x.x (left, -x): tentacle arms reaching out and down
    int s = skin(m);
    float dir = side == 0 ? 1.0f : -1.0f;
    std::vector<Section> secs;
    for (int i = 0; i <= 6; ++i) {
      float t = i / 6.0f;
      secs.push_back({t * 26, 0, -std::sin(t * 2.4f) * 6, 4.5f * (1 - t) + (i == 6 ? 0 : 0.6f), 4.0f * (1 - t) + (i == 6 ? 0 : 0.5f)});
    }
    m.Loft(secs, 12, RY(dir * 90) * RZ(dir * -25), s);
    m.PlanarUv(0, {1.0f / 20, 0, 0}, 1, 0.5f, {0, 1.0f / 20, 0}, 1, 0.5f);
    m.Save(out, Dir(b) + (side == 0 ? "mude_x.x" : "hude_x.x"));
  }
  {
    Mesh m;  // Fow.x: the blowhole on the back, opening upwards (+y)
    int s = skin(m);
    int hole = m.AddMaterial(LitMat(0x301018, "", 0.2f));
    m.Loft({{0, 0, 0, 4, 4}, {3, 0, 0, 3, 3}, {3.4f, 0, 0, 2.2f, 2.2f}}, 14, RX(-90), s);
    m.Loft({{3.3f, 0, 0, 2.0f, 2.0f}, {3.35f, 0, 0, 0, 0}}, 14, RX(-90), hole);
    m.Save(out, Dir(b) + "Fow.x");
  }
  RootMesh(out, b);
  {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float n = Fbm(x / 8.0f, y / 8.0f, 4, 201, 16);
        float scale = std::fabs(std::sin(x * 0.4f + std::sin(y * 0.4f) * 1.5f)) * std::fabs(std::sin(y * 0.4f));
        Color c = Mix(Hex(0x1A5A5A), Hex(0x5AB08A), Clamp01(n * 0.8f + scale * 0.4f));
        img.At(x, y) = WithAlpha(c, 1);
      }
    SavePng(out, Dir(b) + "skin.png", img, true);
  }
  std::vector<TreeNodeSpec> nodes = {
      {0, 1, "karada_x.x", Mat4()},
      {1, 2, "atama_x.x", T(0, 24, 3)},
      {2, 3, "h_me_x.x", T(-5, 2.5f, 10.5f)},
      {2, 4, "m_me_x.x", T(5, 2.5f, 10.5f)},
      {1, 5, "mude_x.x", T(12, 6, 1)},
      {1, 6, "hude_x.x", T(-12, 6, 1)},
      {1, 7, "Fow.x", T(0, 12, -9)},
  };
  SaveTree(out, b, nodes);
}

void Airship(Output& out) {
  const size_t b = 2;
  {
    Mesh m;  // f_body.x: the gondola hull under the envelope, with a bridge
    int wood = m.AddMaterial(LitMat(0xFFFFFF, "hull.png", 0.3f));
    int glass = m.AddMaterial(LitMat(0xA0E0F0, "", 0.9f));
    m.Loft({{-3.2f, 0, -1.2f, 0, 0},
            {-2.8f, 0, -1.2f, 0.6f, 0.4f},
            {0, 0, -1.25f, 0.95f, 0.55f},
            {2.6f, 0, -1.2f, 0.7f, 0.45f},
            {3.3f, 0, -1.1f, 0, 0}},
           16, Mat4(), wood);
    m.PlanarUv(0, {0, 0, 0.25f}, 1, 0.5f, {0, 1.0f, 0}, 1, 1.5f);
    m.Box(S(0.9f, 0.5f, 1.2f) * T(0, -0.7f, 1.6f), wood);
    m.Box(S(0.92f, 0.2f, 0.8f) * T(0, -0.6f, 1.8f), glass);
    m.Save(out, Dir(b) + "f_body.x");
  }
  {
    Mesh m;  // f_gasu.x: the striped envelope with tail fins
    int env = m.AddMaterial(LitMat(0xFFFFFF, "f_gasu.png", 0.2f));
    int fin = m.AddMaterial(LitMat(0x6A2A2A, "", 0.3f));
    m.Sphere(28, 14, S(1.9f, 1.5f, 4.6f), env);
    m.PlanarUv(0, {0, 0, 1.0f / 9.2f}, 1, 0.5f, {0, -1.0f / 3, 0}, 1, 0.5f);
    Wing(m, 1.3f, 1.4f, 0.7f, 0.12f, 0.6f, RZ(90) * T(0, 1.0f, -4.0f), fin);
    Wing(m, 1.3f, 1.4f, 0.7f, 0.12f, 0.6f, RZ(-90) * T(0, -1.0f, -4.0f), fin);
    Wing(m, 1.3f, 1.4f, 0.7f, 0.12f, 0.6f, T(1.0f, 0, -4.0f), fin);
    Wing(m, 1.3f, 1.4f, 0.7f, 0.12f, 0.6f, S(-1, 1, 1) * T(-1.0f, 0, -4.0f), fin);
    m.Save(out, Dir(b) + "f_gasu.x");
  }
  const char* jets[] = {"f_jet_lb.x", "f_jet_rb.x", "f_jet_lf.x", "f_jet_rf.x"};
  for (int j = 0; j < 4; ++j) {
    Mesh m;  // the four jets: a nacelle and a strut towards the hull
    int metal = m.AddMaterial(LitMat(0x707880, "", 0.6f));
    int glow = m.AddMaterial(LitMat(0xFF9040, "", 0.9f));
    float inward = (j % 2 == 0) ? 1.0f : -1.0f;  // left jets sit at -x, their strut points to +x
    m.Loft({{-0.7f, 0, 0, 0.28f, 0.28f}, {-0.5f, 0, 0, 0.4f, 0.4f}, {0.5f, 0, 0, 0.38f, 0.38f}, {0.7f, 0, 0, 0.3f, 0.3f}},
           14, Mat4(), metal);
    m.Loft({{-0.72f, 0, 0, 0.24f, 0.24f}, {-0.71f, 0, 0, 0, 0}}, 14, Mat4(), glow);
    m.Box(S(1.1f, 0.1f, 0.4f) * T(inward * 0.6f, 0.1f, 0), metal);
    m.Save(out, Dir(b) + jets[j]);
  }
  for (int g = 1; g <= 4; ++g) {
    Mesh m;  // f_fow1.x to f_fow4.x: gun turrets under the hull
    int mount = m.AddMaterial(LitMat(0x505860, "", 0.5f));
    int barrel = m.AddMaterial(LitMat(0x303438, "", 0.7f));
    Gun(m, 1.2f, mount, barrel);
    m.Save(out, Dir(b) + "f_fow" + std::to_string(g) + ".x");
  }
  {
    Mesh m;  // f_puro.x: the pusher propeller; it turns about its own y axis
    int blade = m.AddMaterial(LitMat(0x8A6A40, "", 0.3f));
    int hub = m.AddMaterial(LitMat(0xC8A04A, "", 0.6f));
    Propeller(m, 3, 1.2f, 0.18f, blade, hub, RX(-90));  // axis +z turned to +y
    m.Save(out, Dir(b) + "f_puro.x");
  }
  RootMesh(out, b);
  SavePng(out, Dir(b) + "f_gasu.png", [] {
    Image img(128, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 128; ++x) {
        Color c = ((y / 8) % 2) ? Hex(0xE8D8B0) : Hex(0x8A3A30);
        float n = Fbm(x / 10.0f, y / 10.0f, 3, 301);
        img.At(x, y) = WithAlpha(Mix(c, pal::Black(), (n - 0.5f) * 0.2f + 0.05f), 1);
      }
    return img;
  }(), true);
  SavePng(out, Dir(b) + "hull.png", Plates(Hex(0x8A6040), Hex(0x4A3020), 302, true), true);
  std::vector<TreeNodeSpec> nodes = {
      {0, 1, "f_body.x", Mat4()},
      {1, 2, "f_gasu.x", T(0, 0.6f, 0)},
      {1, 3, "f_jet_lb.x", T(-2.3f, -0.7f, -2.0f)},
      {1, 4, "f_jet_rb.x", T(2.3f, -0.7f, -2.0f)},
      {1, 5, "f_jet_lf.x", T(-2.3f, -0.7f, 1.8f)},
      {1, 6, "f_jet_rf.x", T(2.3f, -0.7f, 1.8f)},
      {1, 7, "f_fow1.x", T(-0.6f, -1.75f, 1.4f)},
      {1, 8, "f_fow2.x", T(0.6f, -1.75f, 1.4f)},
      {1, 9, "f_fow3.x", T(-0.6f, -1.75f, -1.2f)},
      {1, 10, "f_fow4.x", T(0.6f, -1.75f, -1.2f)},
      // The propeller's y axis points backwards (RotationX(-90)), behind the envelope.
      {1, 11, "f_puro.x", RX(-90) * T(0, 0.6f, -4.75f)},
  };
  SaveTree(out, b, nodes);
}

}  // namespace

void WriteBossModels(Output& out) {
  ScrapMachine(out);
  SeaCreature(out);
  Airship(out);
}

}  // namespace dd
