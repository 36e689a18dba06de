/*
 * Builds one fixed benchmark scene in memory and offers two picture helpers, a pixel comparison
 * and a PNG writer. BusyScene runs Build on its first call and returns the same const object
 * afterwards. Build fills camera, light and textures, then draws positions, sizes and colours from
 * a single random stream, so the order of its steps is part of the scene: one more draw anywhere
 * changes what follows. Compare and SavePng keep no state and work on any Image of 0xAARRGGBB
 * words.
 */
#include "scene.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

struct Rng {  // a small deterministic generator: the same scene in every run
  uint32_t s = 12345;
  float Next() {  // 0 to 1
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus.
    s = s * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the result stays below 1; they also vary better
    // than the low bits of such a generator. The first call gives s = 87628868, hence 342300 /
    // 16777216, about 0.0204.
    return float(s >> 8) / float(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

void Identity(float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// A left-handed perspective projection for row vectors, as the game builds it.
void PerspectiveLH(float m[16], float fovY, float aspect, float zn, float zf) {
  for (int i = 0; i < 16; ++i) m[i] = 0;
  float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m[0] = xs;
  m[5] = ys;
  // Depth after the divide by w (m[11] copies z into w) runs from 0 at zn to 1 at zf. With 1 and
  // 100, m[10] is 1.0101 and m[14] is -1.0101: z = 1 gives 0, and z = 100 gives 100 / 100 = 1.
  m[10] = zf / (zf - zn);
  m[11] = 1;
  m[14] = -zn * zf / (zf - zn);
}

// A sphere of the given rings and segments, its triangles clockwise seen from outside
// (Direct3D's front faces).
Mesh Sphere(float r, int rings, int segments) {
  Mesh m;
  const float pi = 3.14159265f;
  for (int i = 0; i <= rings; ++i) {
    float th = pi * i / rings;
    // The last column repeats the first one's positions with u = 4 instead of 0, so the texture
    // doesn't run backwards across the seam. Indices are 16 bits, so (rings + 1) * (segments + 1)
    // must not pass 65536; 24 by 32 makes 825 vertices.
    for (int j = 0; j <= segments; ++j) {
      float ph = 2 * pi * j / segments;
      float nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
      m.vertices.push_back({r * nx, r * ny, r * nz, nx, ny, nz, float(j) / segments * 4, float(i) / rings * 2});
    }
  }
  auto at = [&](int i, int j) { return uint16_t(i * (segments + 1) + j); };
  // Takes corners in either order: the face normal is tested against the sum of the vertex
  // normals, which point outwards, and two corners are swapped if they disagree.
  auto tri = [&](uint16_t a, uint16_t b, uint16_t c) {
    const MeshVertex &A = m.vertices[a], &B = m.vertices[b], &C = m.vertices[c];
    float ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z, vx = C.x - A.x, vy = C.y - A.y, vz = C.z - A.z;
    float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // In a left-handed frame the cross product of a clockwise triangle faces the viewer.
    if (cx * (A.nx + B.nx + C.nx) + cy * (A.ny + B.ny + C.ny) + cz * (A.nz + B.nz + C.nz) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // At a pole a whole ring of vertices shares one point, so one triangle of each cell there
      // would have no area and is left out. That leaves 2 * segments * (rings - 1) triangles: 2 *
      // 32 * 23 = 1472.
      if (i > 0) tri(at(i, j), at(i, j + 1), at(i + 1, j));
      if (i < rings - 1) tri(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
  return m;
}

Image Checker(int size, uint32_t a, uint32_t b) {
  Image img{size, size, std::vector<uint32_t>(size_t(size) * size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.argb[size_t(y) * size + x] = ((x / 16 + y / 16) & 1) ? a : b;
  return img;
}

// A soft round spot: white, its alpha falling off from the middle.
Image Spot(int size, uint32_t rgb) {
  Image img{size, size, std::vector<uint32_t>(size_t(size) * size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Texel centres mapped to -1 to 1, so the spot is symmetric: in a 32-texel row the first is
      // -0.96875 and the last 0.96875.
      float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      // Corners lie farther than 1 from the middle; the clamp keeps their alpha at 0 rather than
      // negative, which could not be converted to unsigned.
      float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      // Transparent texels keep the colour too, so filtering at the rim doesn't blend in black.
      img.argb[size_t(y) * size + x] = (uint32_t(a * 255 + 0.5f) << 24) | (rgb & 0xFFFFFF);
    }
  return img;
}

// A panel: an opaque frame round a half-transparent, shaded inside, as HUD art looks.
Image Panel(int size, uint32_t rgb) {
  Image img{size, size, std::vector<uint32_t>(size_t(size) * size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool edge = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
      // Alpha rises along the diagonal: for size 64 it is 96 + x + y, from 104 at (4, 4) to 214 at
      // (59, 59).
      uint32_t a = edge ? 255 : 96 + (x + y) * 64 / size;
      uint32_t shade = edge ? 0xFFFFFF : rgb;
      // rgb is not masked here, so its top byte must be 0 or it would leak into the alpha.
      img.argb[size_t(y) * size + x] = (a << 24) | shade;
    }
  return img;
}

Scene Build() {
  Scene s;
  Identity(s.view);
  PerspectiveLH(s.proj, 3.14159265f / 3, float(kWidth) / kHeight, 1.0f, 100.0f);
  float d[3] = {0.4f, -0.7f, -0.6f}, len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) s.lightDir[i] = d[i] / len;
  const float white[4] = {1, 1, 1, 1}, dim[4] = {0.1f, 0.1f, 0.1f, 1};
  for (int i = 0; i < 4; ++i) s.lightDiffuse[i] = white[i], s.lightAmbient[i] = dim[i];

  s.meshTexture = Checker(128, 0xFFE0E0E0, 0xFF808890);
  s.pointTexture = Spot(32, 0xFFFFFF);
  s.quadTextures = {Panel(64, 0x2060C0), Spot(64, 0xFFC040), Panel(64, 0xC03030), Spot(64, 0x40FF80)};

  // Six spheres of 1,472 triangles each, spread out in depth so that fog varies across them.
  s.mesh = Sphere(1.6f, 24, 32);
  Rng rng;
  for (int i = 0; i < 6; ++i) {
    MeshInstance m{};
    Identity(m.world);
    // Row vectors keep the translation in elements 12 to 14. The spheres run from x = -6, z = 7 to
    // x = 6, z = 24.5, inside the fog range of 6 to 30.
    m.world[12] = -6.0f + 2.4f * i;
    m.world[13] = (i & 1) ? 1.2f : -1.4f;
    m.world[14] = 7.0f + 3.5f * i;
    float c[4] = {rng.Range(0.4f, 1), rng.Range(0.4f, 1), rng.Range(0.4f, 1), 1};
    for (int k = 0; k < 4; ++k) m.diffuse[k] = c[k], m.ambient[k] = c[k] * 0.5f;
    // The halving above also hit alpha; put it back to 1.
    m.ambient[3] = 1;
    s.meshes.push_back(m);
  }

  // Eight sprays of 40 point sprites.
  for (int p = 0; p < 8; ++p) {
    float cx = rng.Range(-8, 8), cy = rng.Range(-4, 4), cz = rng.Range(8, 20);
    uint32_t rgb = 0xFF000000 | (uint32_t(rng.Range(128, 255)) << 16) | (uint32_t(rng.Range(64, 255)) << 8) |
                   uint32_t(rng.Range(32, 200));
    std::vector<PointVertex> sys;
    for (int i = 0; i < 40; ++i)
      sys.push_back({cx + rng.Range(-1.5f, 1.5f), cy + rng.Range(-1.5f, 1.5f), cz + rng.Range(-1.5f, 1.5f), rgb});
    s.pointSystems.push_back(std::move(sys));
  }

  // 320 quads of 24 to 64 pixels, in runs of 40 that share a texture.
  for (int i = 0; i < 320; ++i) {
    float w = rng.Range(24, 64), h = rng.Range(24, 64);
    // The size is taken off the range so that the quad stays within the screen.
    float x = std::floor(rng.Range(0, kWidth - w)), y = std::floor(rng.Range(0, kHeight - h));
    uint32_t a = uint32_t(rng.Range(128, 255));
    uint32_t c = (a << 24) | (uint32_t(rng.Range(160, 255)) << 16) | (uint32_t(rng.Range(160, 255)) << 8) |
                 uint32_t(rng.Range(160, 255));
    Quad q{};
    // Pixel edges at whole coordinates minus half a pixel: texel-exact as Direct3D 9 draws 2D.
    float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x + w - 0.5f, y1 = y + h - 0.5f;
    q.v[0] = {x0, y0, 0, 1, c, 0, 0};
    q.v[1] = {x1, y0, 0, 1, c, 1, 0};
    q.v[2] = {x0, y1, 0, 1, c, 0, 1};
    q.v[3] = {x1, y1, 0, 1, c, 1, 1};
    // Quads 0 to 39 use texture 0, 40 to 79 texture 1, and quad 160 starts again at 0: eight runs
    // in all.
    q.texture = (i / 40) % 4;
    s.quads.push_back(q);
  }

  // The sprite-queue frame.
  const float x0 = -0.5f, y0 = -0.5f, x1 = kWidth - 0.5f, y1 = kHeight - 0.5f;
  // Depth 1 is the far end of the range, behind the meshes and quads. The two colours give a
  // gradient from top to bottom.
  s.sky.v[0] = {x0, y0, 1, 1, 0xFF4070C0, 0, 0};
  s.sky.v[1] = {x1, y0, 1, 1, 0xFF4070C0, 1, 0};
  s.sky.v[2] = {x0, y1, 1, 1, 0xFFA0C0E0, 0, 1};
  s.sky.v[3] = {x1, y1, 1, 1, 0xFFA0C0E0, 1, 1};
  s.queueMesh = Sphere(1.4f, 21, 25);  // 1,000 triangles
  for (int i = 0; i < 7; ++i) {
    MeshInstance m{};
    Identity(m.world);
    m.world[12] = -7.0f + 2.3f * i;
    m.world[13] = (i & 1) ? 1.4f : -1.2f;
    m.world[14] = 8.0f + 3.0f * i;
    float c[4] = {rng.Range(0.4f, 1), rng.Range(0.4f, 1), rng.Range(0.4f, 1), 1};
    for (int k = 0; k < 4; ++k) m.diffuse[k] = c[k], m.ambient[k] = c[k] * 0.5f;
    m.ambient[3] = 1;
    s.queueMeshes.push_back(m);
  }
  // The quads stay in creation order, not sorted by depth; both renderers have to keep it, since
  // blending depends on order.
  for (int i = 0; i < 600; ++i) {
    WorldQuad q{};
    float w = rng.Range(0.5f, 2.0f), h = rng.Range(0.5f, 2.0f), turn = rng.Range(-0.6f, 0.6f);
    float c = std::cos(turn), sn = std::sin(turn);
    Identity(q.world);
    // A turn about z alone, so each quad keeps facing along the view axis at one depth. For row
    // vectors, local (1, 0) goes to (c, sn).
    q.world[0] = c, q.world[1] = sn, q.world[4] = -sn, q.world[5] = c;
    q.world[12] = rng.Range(-9, 9);
    q.world[13] = rng.Range(-6, 6);
    q.world[14] = rng.Range(5, 28);
    uint32_t a = uint32_t(rng.Range(128, 255));
    uint32_t col = (a << 24) | (uint32_t(rng.Range(160, 255)) << 16) | (uint32_t(rng.Range(160, 255)) << 8) |
                   uint32_t(rng.Range(160, 255));
    // Fan order, going round the quad, unlike the strip order of the 2D quads. World y points up,
    // so v = 0 belongs to +h / 2.
    q.v[0] = {-w / 2, h / 2, 0, col, 0, 0};
    q.v[1] = {w / 2, h / 2, 0, col, 1, 0};
    q.v[2] = {w / 2, -h / 2, 0, col, 1, 1};
    q.v[3] = {-w / 2, -h / 2, 0, col, 0, 1};
    q.texture = (i / 40) % 4;
    s.worldQuads.push_back(q);
  }
  return s;
}

}  // namespace

// The static local is built once, even with concurrent first calls, and lives until the program
// exits, so callers may keep its address.
const Scene& BusyScene() {
  static const Scene scene = Build();
  return scene;
}

// Alpha is ignored, and empty input yields 0 for both results. For a single pixel, 0xFF102030
// against 0xFF302030 differs by 32 in red: the mean is 32 / 3 = 10.67 and the share is 1. A
// difference of exactly 16 doesn't count as far.
void Compare(const Image& a, const Image& b, double* meanDiff, double* farShare) {
  size_t n = std::min(a.argb.size(), b.argb.size());
  uint64_t sum = 0, far = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int sh = 0; sh < 24; sh += 8) {
      int d = std::abs(int((a.argb[i] >> sh) & 0xFF) - int((b.argb[i] >> sh) & 0xFF));
      sum += d;
      worst = std::max(worst, d);
    }
    far += worst > 16;
  }
  *meanDiff = n ? double(sum) / (3.0 * n) : 0;
  *farShare = n ? double(far) / n : 0;
}

bool SavePng(const char* path, const Image& img) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with a nonzero value, so a failure in the calls
  // below ends in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  // Three 8-bit channels: alpha is dropped, so the file shows the colours as stored, unblended.
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.argb[size_t(y) * img.width + x];
      // Shifts put red first whatever the machine's byte order.
      row[x * 3] = uint8_t(p >> 16);
      row[x * 3 + 1] = uint8_t(p >> 8);
      row[x * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so a full disk may show up only here; its result therefore
  // counts as part of the write.
  return fclose(f) == 0;
}

}  // namespace bench
