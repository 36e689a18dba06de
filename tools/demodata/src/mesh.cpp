/*
 * Builds triangle meshes in memory from simple solids and writes them as text in the DirectX .x
 * format. Each shape method notes where its vertices and faces start, adds points already
 * transformed, adds triangles with a hint of which side is outward, and then computes normals over
 * its own range. Positions, normals and texture coordinates are parallel arrays sharing one index,
 * as are faces and their material numbers. Materials are added for their index, PlanarUv can
 * replace coordinates once the vertices exist, and saving comes last.
 */
#include "mesh.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace dd {

namespace {

constexpr float kPi = 3.14159265f;

void Num(std::string& s, float v) {
  char buf[32];
  if (std::fabs(v) < 5e-7f) v = 0;  // no "-0.000000"
  std::snprintf(buf, sizeof buf, "%.6f", v);
  s += buf;
}

}  // namespace

Material Mat(std::uint32_t rgb, const std::string& texture, float shine) {
  Material m;
  m.diffuse = Hex(rgb);
  m.specular = {shine, shine, shine, 1};
  // shine does two jobs: it is the grey specular level and, above 0.3, it also selects the tighter
  // highlight. Exactly 0.3 still gets 8.
  m.power = shine > 0.3f ? 24 : 8;
  m.texture = texture;
  return m;
}

Material LitMat(std::uint32_t rgb, const std::string& texture, float shine) {
  Material m = Mat(rgb, texture, shine);
  const float fill = 0.35f;
  // A share of the colour is given off without any light, so the part stays visible in shadow:
  // diffuse 0.8 gives emissive 0.28.
  m.emissive = {m.diffuse.r * fill, m.diffuse.g * fill, m.diffuse.b * fill, 1};
  return m;
}

int Mesh::AddMaterial(const Material& m) {
  mats_.push_back(m);
  return static_cast<int>(mats_.size()) - 1;
}

// Grows the three vertex arrays together so that one index fits them all. The normal stays zero
// until SmoothNormals runs.
int Mesh::AddVertex(Vec3 p, float u, float v) {
  pos_.push_back(p);
  nrm_.push_back({0, 0, 0});
  uv_.push_back({u, v});
  return static_cast<int>(pos_.size()) - 1;
}

// Callers need not care about winding: b and c are swapped when the cross product points against
// outward. With a at the origin, b on +x and c on +y the normal is +z, so an outward of -z stores
// a, c, b. Slivers are dropped before either list grows, which keeps faces_ and faceMat_ in step.
void Mesh::AddTri(int a, int b, int c, Vec3 outward, int material) {
  Vec3 n = Cross(pos_[b] - pos_[a], pos_[c] - pos_[a]);
  if (Length(n) < 1e-9f) return;  // degenerate
  if (Dot(n, outward) < 0) std::swap(b, c);
  faces_.push_back({a, b, c});
  faceMat_.push_back(material);
}

void Mesh::SmoothNormals(size_t firstVertex, size_t firstFace) {
  // Area-weighted face normals summed per position, so coincident vertices share a normal.
  std::map<std::tuple<long, long, long>, Vec3> acc;
  // Rounding to 1/10000 of a unit lets points match despite small float errors: 0.5 and 0.50003
  // share a key, 0.5 and 0.5001 do not.
  auto key = [](Vec3 p) {
    return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
  };
  for (size_t f = firstFace; f < faces_.size(); ++f) {
    const auto& t = faces_[f];
    // Left unnormalised on purpose: its length is twice the triangle's area, which gives larger
    // faces their greater weight.
    Vec3 n = Cross(pos_[t[1]] - pos_[t[0]], pos_[t[2]] - pos_[t[0]]);
    for (int k = 0; k < 3; ++k) {
      Vec3& s = acc[key(pos_[t[k]])];
      s = s + n;
    }
  }
  // Starting at firstVertex leaves the normals of earlier parts alone, so separate parts that
  // touch keep a crease between them.
  for (size_t v = firstVertex; v < pos_.size(); ++v) nrm_[v] = Normalize(acc[key(pos_[v])]);
}

// Needs at least two sections in order of z, as the first and last set the v range and the caps
// look at a neighbouring ring.
void Mesh::Loft(const std::vector<Section>& sections, int sides, const Mat4& xf, int material) {
  size_t fv = pos_.size(), ff = faces_.size();
  std::vector<std::vector<int>> rings;
  std::vector<Vec3> centres;
  float zMin = sections.front().z, zMax = sections.back().z;
  for (const auto& s : sections) {
    std::vector<int> ring;
    Vec3 c = TransformPoint({s.cx, s.cy, s.z}, xf);
    centres.push_back(c);
    float v = (s.z - zMin) / std::max(zMax - zMin, 1e-6f);
    // A section without radius becomes a single point, which closes that end as a fan and gets no
    // cap.
    if (s.rx <= 0 && s.ry <= 0) {
      ring.push_back(AddVertex(c, 0.5f, v));
    } else {
      for (int j = 0; j < sides; ++j) {
        float a = 2 * kPi * j / sides;
        Vec3 p{s.cx + s.rx * std::cos(a), s.cy + s.ry * std::sin(a), s.z};
        // The cosine makes u run from 1 to 0 and back, mirroring the texture on both sides, so the
        // ring closes without a duplicate seam vertex.
        ring.push_back(AddVertex(TransformPoint(p, xf), 0.5f + 0.5f * std::cos(a), v));
      }
    }
    rings.push_back(ring);
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& A = rings[i];
    const auto& B = rings[i + 1];
    Vec3 mid = (centres[i] + centres[i + 1]) * 0.5f;
    for (int j = 0; j < sides; ++j) {
      int j1 = (j + 1) % sides;
      if (A.size() == 1 && B.size() == 1) break;
      if (A.size() == 1) {
        AddTri(A[0], B[j], B[j1], (pos_[B[j]] + pos_[B[j1]]) * 0.5f - mid, material);
      } else if (B.size() == 1) {
        AddTri(A[j], A[j1], B[0], (pos_[A[j]] + pos_[A[j1]]) * 0.5f - mid, material);
      } else {
        Vec3 out = (pos_[A[j]] + pos_[A[j1]] + pos_[B[j]] + pos_[B[j1]]) * 0.25f - mid;
        AddTri(A[j], A[j1], B[j1], out, material);
        AddTri(A[j], B[j1], B[j], out, material);
      }
    }
  }
  // Flat caps for open ends, sharing the ring vertices so the surface stays closed.
  for (int end = 0; end < 2; ++end) {
    size_t i = end == 0 ? 0 : rings.size() - 1;
    if (rings[i].size() == 1) continue;
    Vec3 axis = centres[end == 0 ? 1 : i - 1];
    Vec3 out = centres[i] - axis;
    int c = AddVertex(centres[i], 0.5f, end == 0 ? 0.0f : 1.0f);
    for (int j = 0; j < sides; ++j) AddTri(c, rings[i][j], rings[i][(j + 1) % sides], out, material);
  }
  SmoothNormals(fv, ff);
}

void Mesh::Sphere(int slices, int stacks, const Mat4& xf, int material, bool inward) {
  size_t fv = pos_.size(), ff = faces_.size();
  Vec3 centre = TransformPoint({0, 0, 0}, xf);
  int top = AddVertex(TransformPoint({0, 1, 0}, xf), 0.5f, 0);
  std::vector<std::vector<int>> rings;
  // At least two stacks are needed: with one there is no ring between the poles for the fans to
  // join.
  for (int i = 1; i < stacks; ++i) {
    float phi = kPi * i / stacks;
    std::vector<int> ring;
    for (int j = 0; j < slices; ++j) {
      float a = 2 * kPi * j / slices;
      Vec3 p{std::sin(phi) * std::cos(a), std::cos(phi), std::sin(phi) * std::sin(a)};
      ring.push_back(AddVertex(TransformPoint(p, xf), 0.5f + 0.5f * p.x, static_cast<float>(i) / stacks));
    }
    rings.push_back(ring);
  }
  int bottom = AddVertex(TransformPoint({0, -1, 0}, xf), 0.5f, 1);
  float sign = inward ? -1.0f : 1.0f;
  auto tri = [&](int a, int b, int c) {
    Vec3 out = (pos_[a] + pos_[b] + pos_[c]) * (1.0f / 3) - centre;
    AddTri(a, b, c, out * sign, material);
  };
  for (int j = 0; j < slices; ++j) {
    int j1 = (j + 1) % slices;
    tri(top, rings[0][j], rings[0][j1]);
    tri(bottom, rings.back()[j], rings.back()[j1]);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
      tri(rings[i][j], rings[i][j1], rings[i + 1][j1]);
      tri(rings[i][j], rings[i + 1][j1], rings[i + 1][j]);
    }
  }
  SmoothNormals(fv, ff);
  // Inward winding made the summed normals point at the centre. This turns them away from it
  // again, so inward changes the facing of the triangles but not the normals.
  if (inward)
    for (size_t v = fv; v < pos_.size(); ++v) nrm_[v] = nrm_[v] * -1.0f;
}

void Mesh::Box(const Mat4& xf, int material) {
  static const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    Vec3 nn{f[0], f[1], f[2]};
    // Two axes spanning the face.
    Vec3 a = std::fabs(nn.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 b = Cross(nn, a);
    // Corners are not shared between faces and normals are computed face by face, which keeps the
    // edges hard.
    size_t fv = pos_.size(), ff = faces_.size();
    int idx[4];
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      Vec3 p = nn * 0.5f + a * (0.5f * su[k]) + b * (0.5f * sv[k]);
      idx[k] = AddVertex(TransformPoint(p, xf), (su[k] + 1) / 2, (sv[k] + 1) / 2);
    }
    Vec3 out = TransformPoint(nn, xf) - TransformPoint({0, 0, 0}, xf);
    AddTri(idx[0], idx[1], idx[2], out, material);
    AddTri(idx[0], idx[2], idx[3], out, material);
    SmoothNormals(fv, ff);
  }
}

void Mesh::Revolve(const std::vector<std::pair<float, float>>& profile, int segments, const Mat4& xf,
                   int material, const std::function<float(float, float)>& wobble) {
  size_t fv = pos_.size(), ff = faces_.size();
  std::vector<std::vector<int>> rings;
  std::vector<Vec3> ringPos;
  for (size_t i = 0; i < profile.size(); ++i) {
    std::vector<int> ring;
    auto [r, y] = profile[i];
    for (int j = 0; j < segments; ++j) {
      float a = 2 * kPi * j / segments;
      float rr = r + (wobble ? wobble(a, y) : 0.0f);
      Vec3 p{rr * std::cos(a), y, rr * std::sin(a)};
      ring.push_back(AddVertex(TransformPoint(p, xf), 0.5f + 0.5f * std::cos(a) * r, 0.5f + 0.5f * std::sin(a) * r));
    }
    rings.push_back(ring);
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    // The outward side of a band is its normal in the (radius, height) plane, turned round.
    float dr = profile[i + 1].first - profile[i].first, dy = profile[i + 1].second - profile[i].second;
    for (int j = 0; j < segments; ++j) {
      int j1 = (j + 1) % segments;
      float a = 2 * kPi * (j + 0.5f) / segments;
      // The order of the profile decides the facing. At constant radius, going from height 1 to 0
      // gives dy = -1 and a direction away from the axis; going up gives one towards it. A flat
      // step outwards, with dr = 1, faces up.
      Vec3 local{-dy * std::cos(a), dr, -dy * std::sin(a)};
      Vec3 out = TransformDir(local, xf);
      AddTri(rings[i][j], rings[i][j1], rings[i + 1][j1], out, material);
      AddTri(rings[i][j], rings[i + 1][j1], rings[i + 1][j], out, material);
    }
  }
  SmoothNormals(fv, ff);
}

void Mesh::Grid(float half, int cells, float uvTile, const Mat4& xf, int material) {
  size_t fv = pos_.size(), ff = faces_.size();
  std::vector<int> idx;
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j) {
      float x = -half + 2 * half * j / cells, z = -half + 2 * half * i / cells;
      idx.push_back(AddVertex(TransformPoint({x, 0, z}, xf), x / uvTile, z / uvTile));
    }
  Vec3 up = TransformDir({0, 1, 0}, xf);
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      // Rows hold cells + 1 vertices, hence the stride: 2 cells a side give 9 vertices and 8
      // triangles.
      int a = idx[i * (cells + 1) + j], b = idx[i * (cells + 1) + j + 1];
      int c = idx[(i + 1) * (cells + 1) + j + 1], d = idx[(i + 1) * (cells + 1) + j];
      AddTri(a, b, c, up, material);
      AddTri(a, c, d, up, material);
    }
  SmoothNormals(fv, ff);
}

// Covers everything from first to the end, so it has to run before parts are added that should
// keep their own coordinates. It works on transformed positions. A scale and offset of 0.5 map
// -1..1 to 0..1.
void Mesh::PlanarUv(size_t first, Vec3 axisU, float scaleU, float offU, Vec3 axisV, float scaleV, float offV) {
  for (size_t v = first; v < pos_.size(); ++v)
    uv_[v] = {Dot(pos_[v], axisU) * scaleU + offU, Dot(pos_[v], axisV) * scaleV + offV};
}

std::string Mesh::ToX() const {
  std::string s = "xof 0303txt 0032\n\nHeader {\n 1;\n 0;\n 1;\n}\n\nMesh Body {\n ";
  s += std::to_string(pos_.size()) + ";\n";
  for (size_t i = 0; i < pos_.size(); ++i) {
    s += " ";
    Num(s, pos_[i].x); s += ";";
    Num(s, pos_[i].y); s += ";";
    Num(s, pos_[i].z); s += ";";
    s += i + 1 < pos_.size() ? ",\n" : ";\n";
  }
  // Used twice, for the mesh and for its normals, because a normal has the same index as its
  // vertex.
  auto faceList = [&](std::string& o) {
    o += " " + std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i) {
      o += " 3;" + std::to_string(faces_[i][0]) + "," + std::to_string(faces_[i][1]) + "," +
           std::to_string(faces_[i][2]) + ";";
      o += i + 1 < faces_.size() ? ",\n" : ";\n";
    }
  };
  faceList(s);
  s += "\n MeshNormals {\n ";
  s += std::to_string(nrm_.size()) + ";\n";
  for (size_t i = 0; i < nrm_.size(); ++i) {
    s += " ";
    Num(s, nrm_[i].x); s += ";";
    Num(s, nrm_[i].y); s += ";";
    Num(s, nrm_[i].z); s += ";";
    s += i + 1 < nrm_.size() ? ",\n" : ";\n";
  }
  faceList(s);
  s += " }\n\n MeshTextureCoords {\n ";
  s += std::to_string(uv_.size()) + ";\n";
  for (size_t i = 0; i < uv_.size(); ++i) {
    s += " ";
    Num(s, uv_[i].first); s += ";";
    Num(s, uv_[i].second); s += ";";
    s += i + 1 < uv_.size() ? ",\n" : ";\n";
  }
  s += " }\n\n MeshMaterialList {\n ";
  s += std::to_string(mats_.size()) + ";\n " + std::to_string(faceMat_.size()) + ";\n";
  // Entries follow the order of the faces above, and each number counts the Material blocks in the
  // order they are written below.
  for (size_t i = 0; i < faceMat_.size(); ++i) {
    s += " " + std::to_string(faceMat_[i]);
    s += i + 1 < faceMat_.size() ? ",\n" : ";\n";
  }
  for (const auto& m : mats_) {
    s += "\n Material {\n  ";
    Num(s, m.diffuse.r); s += ";"; Num(s, m.diffuse.g); s += ";"; Num(s, m.diffuse.b); s += ";";
    Num(s, m.diffuse.a); s += ";;\n  ";
    Num(s, m.power); s += ";\n  ";
    Num(s, m.specular.r); s += ";"; Num(s, m.specular.g); s += ";"; Num(s, m.specular.b); s += ";;\n  ";
    Num(s, m.emissive.r); s += ";"; Num(s, m.emissive.g); s += ";"; Num(s, m.emissive.b); s += ";;\n";
    if (!m.texture.empty()) s += "\n  TextureFilename {\n   \"" + m.texture + "\";\n  }\n";
    s += " }\n";
  }
  s += " }\n}\n";
  return s;
}

void Mesh::Save(Output& out, const std::string& path) const { out.WriteText(path, ToX()); }

}  // namespace dd
