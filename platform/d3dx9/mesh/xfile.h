// The .x mesh format (text, binary, and both compressed), parsed into one merged triangle
// mesh: every Mesh object of the file (inside Frames, with their FrameTransformMatrix
// applied), polygons fanned into triangles, materials with texture file names, one
// attribute per triangle.
// Templates and data objects other than the ones below are skipped by their braces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

struct XMaterial {
  float diffuse[4] = {1, 1, 1, 1};
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // empty: none
};

struct XVertex {
  float pos[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float uv[2] = {0, 0};
  uint32_t colour = 0xFFFFFFFF;
};

struct XMesh {
  std::vector<XVertex> vertices;
  std::vector<uint32_t> indices;     // three per triangle
  std::vector<uint32_t> attributes;  // one per triangle: index into materials
  std::vector<XMaterial> materials;
  bool hasNormals = false, hasUV = false, hasColours = false;
};

// Limits that keep a corrupt file from asking for unbounded work.
constexpr size_t kMaxXFileBytes = size_t(256) << 20;
constexpr int kMaxXNesting = 64;

// True and *out filled, or false with *why naming the line (text) or byte offset (binary, in
// the decompressed file for the compressed forms) and the problem.
bool ParseXFile(const char* data, size_t size, XMesh* out, std::string* why);

}  // namespace d3dx
