// Small vector and matrix helpers in the game's convention: row vectors, p' = p x M,
// left-handed coordinates, angles in degrees at the call sites.
#pragma once
#include <cmath>

namespace dd {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Cross of +x and +y gives +z, and swapping the arguments flips the sign.
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) {
  float l = Length(a);
  // A vector too short to have a usable direction becomes +y, so callers get unit length without a
  // division by zero.
  return l > 1e-12f ? a * (1.0f / l) : Vec3{0, 1, 0};
}

constexpr float kDegToRad = 0.017453292f;

// Starts as the identity, so each factory below writes only the cells that differ. With row
// vectors the translation sits in row 3.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 Identity() { return {}; }
  static Mat4 Scaling(float x, float y, float z) {
    Mat4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
  }
  static Mat4 Scaling(float s) { return Scaling(s, s, s); }
  static Mat4 Translation(float x, float y, float z) {
    Mat4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
  }
  static Mat4 Translation(Vec3 v) { return Translation(v.x, v.y, v.z); }
  // A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
  static Mat4 RotationX(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    r.m[1][1] = c; r.m[1][2] = s;
    r.m[2][1] = -s; r.m[2][2] = c;
    return r;
  }
  // A positive angle turns +z towards +x, which is why the minus sign is in row 0 here.
  static Mat4 RotationY(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    r.m[0][0] = c; r.m[0][2] = -s;
    r.m[2][0] = s; r.m[2][2] = c;
    return r;
  }
  // A positive angle turns +x towards +y.
  static Mat4 RotationZ(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Mat4 r;
    r.m[0][0] = c; r.m[0][1] = s;
    r.m[1][0] = -s; r.m[1][1] = c;
    return r;
  }
};

// With row vectors a * b applies a first, then b, so scale * rotation * translation places a
// model.
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Takes w as 1 and never divides by it, so it suits affine matrices, not projections.
inline Vec3 TransformPoint(Vec3 p, const Mat4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
// Leaves out row 3, so translation has no effect. Scaling still changes the length.
inline Vec3 TransformDir(Vec3 p, const Mat4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

}  // namespace dd
