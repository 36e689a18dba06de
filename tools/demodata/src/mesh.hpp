// Building triangle meshes from simple solids and writing them as text .x files (Header,
// Mesh with MeshNormals, MeshTextureCoords and MeshMaterialList with Material and
// TextureFilename). Front faces wind clockwise as seen from outside (the device culls
// counter-clockwise faces); inward solids (sky domes) wind the other way.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "image.hpp"
#include "output.hpp"
#include "vecmath.hpp"

namespace dd {

struct Material {
  Color diffuse{1, 1, 1, 1};
  float power = 8;
  Color specular{0.2f, 0.2f, 0.2f, 1};
  Color emissive{0, 0, 0, 1};
  std::string texture;  // empty: no TextureFilename
};

Material Mat(std::uint32_t rgb, const std::string& texture = "", float shine = 0.2f);
// The same with a glow of its own colour: the stage sets no ambient light, so a lit mesh's
// side away from the one light would be black; the emissive part keeps it its colour, darker.
Material LitMat(std::uint32_t rgb, const std::string& texture = "", float shine = 0.2f);

// A cross-section of a loft: centre (cx, cy) at z, radii rx and ry (0 closes the end).
struct Section {
  float z, cx, cy, rx, ry;
};

class Mesh {
 public:
  int AddMaterial(const Material& m);

  // A closed surface through the sections along +z, sides vertices per ring, shared vertices
  // (one smooth surface; the ends close at sections of zero radius or with a flat cap).
  void Loft(const std::vector<Section>& sections, int sides, const Mat4& xf, int material);
  // An ellipsoid of radii (1, 1, 1) before xf; inward flips the faces (for domes).
  void Sphere(int slices, int stacks, const Mat4& xf, int material, bool inward = false);
  // A box from -0.5 to 0.5 on each axis before xf, flat faces.
  void Box(const Mat4& xf, int material);
  // A surface of revolution about +y from profile points (radius, height), closed round,
  // with a radial offset function (angle in radians, height) for rough shapes.
  void Revolve(const std::vector<std::pair<float, float>>& profile, int segments, const Mat4& xf, int material,
               const std::function<float(float, float)>& wobble = nullptr);
  // A flat grid in the xz plane, facing +y, uv repeating every uvTile units.
  void Grid(float half, int cells, float uvTile, const Mat4& xf, int material);

  // Planar texture coordinates for the vertices added from index first on: u along axisU,
  // v along axisV (both in the transformed space), scaled and offset.
  void PlanarUv(size_t first, Vec3 axisU, float scaleU, float offU, Vec3 axisV, float scaleV, float offV);
  size_t VertexCount() const { return pos_.size(); }

  std::string ToX() const;
  void Save(Output& out, const std::string& path) const;

 private:
  int AddVertex(Vec3 p, float u, float v);
  // Adds a triangle wound so that its front faces along outward.
  void AddTri(int a, int b, int c, Vec3 outward, int material);
  void SmoothNormals(size_t firstVertex, size_t firstFace);

  std::vector<Vec3> pos_, nrm_;
  std::vector<std::pair<float, float>> uv_;
  std::vector<std::array<int, 3>> faces_;
  std::vector<int> faceMat_;
  std::vector<Material> mats_;
};

// A wing or tail surface along +x from its root (xf places it), elliptic sections.
void Wing(Mesh& m, float span, float rootChord, float tipChord, float thickness, float sweep, const Mat4& xf,
          int mat);
// A propeller turning about +z: blades in the xy plane and a hub.
void Propeller(Mesh& m, int blades, float radius, float width, int bladeMat, int hubMat,
               const Mat4& xf = Mat4());

}  // namespace dd
