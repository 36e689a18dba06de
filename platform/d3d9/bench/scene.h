// The busy frame both renderers draw: a 640 x 480 picture of a few lit, fogged meshes, a few
// hundred point sprites and a few hundred textured, alpha-blended 2D quads. The scene is
// built once; each renderer turns it into its own calls.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

constexpr int kWidth = 640, kHeight = 480;

struct Image {  // 0xAARRGGBB words, rows top-down
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

struct MeshVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
  float x, y, z, nx, ny, nz, u, v;
};
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangle list
};
struct MeshInstance {
  float world[16];            // row-vector matrix, Direct3D's layout
  float diffuse[4], ambient[4];  // material colours (r, g, b, a)
};

struct QuadVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
struct Quad {
  QuadVertex v[4];  // a triangle strip: top-left, top-right, bottom-left, bottom-right
  int texture;      // index into Scene::quadTextures
};

struct PointVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
  float x, y, z;
  uint32_t color;
};

// A quad of the sprite queue: local corners (-w / 2, h / 2) to (w / 2, -h / 2), a triangle
// fan in that order (clockwise), under its own world matrix.
struct WorldQuadVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z;
  uint32_t color;
  float u, v;
};
struct WorldQuad {
  float world[16];
  WorldQuadVertex v[4];
  int texture;  // index into Scene::quadTextures
};

struct Scene {
  uint32_t clearColor = 0xFF304060;
  // Camera and lighting.
  float view[16], proj[16];
  float lightDir[3];       // the direction the light shines in, world space
  float lightDiffuse[4], lightAmbient[4];
  uint32_t ambient = 0xFF202020;  // the global ambient render state
  float fogStart = 6.0f, fogEnd = 30.0f;
  uint32_t fogColor = 0xFF304060;
  // Point sprites: world size, and the scale factors of the size formula.
  float pointSize = 0.6f, pointScaleA = 0.0f, pointScaleB = 0.0f, pointScaleC = 1.0f;

  Image meshTexture, pointTexture;
  std::vector<Image> quadTextures;
  Mesh mesh;
  std::vector<MeshInstance> meshes;
  std::vector<std::vector<PointVertex>> pointSystems;  // one draw each
  std::vector<Quad> quads;                             // in drawing order

  // The sprite-queue frame: a sky (one pre-transformed, textured quad over the whole
  // screen), 7 lit, fogged spheres of 1,000 triangles, then 600 world-space textured quads,
  // alpha-blended and depth-tested, each drawn the way the game's sorted sprite queue draws
  // one: its own world matrix, texture and draw, then the texture and world matrix reset.
  Quad sky;
  Mesh queueMesh;
  std::vector<MeshInstance> queueMeshes;
  std::vector<WorldQuad> worldQuads;
};

// The scene, built on first use.
const Scene& BusyScene();

// Mean absolute difference per channel of two pictures of one size, and the share of pixels
// with a channel more than 16 apart.
void Compare(const Image& a, const Image& b, double* meanDiff, double* farShare);
// Writes a picture as PNG; false when the file cannot be written.
bool SavePng(const char* path, const Image& img);

}  // namespace bench
