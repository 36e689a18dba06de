// An RGBA canvas with anti-aliased shape painting (by signed distance), gradients and
// value noise. Colours are straight-alpha floats 0..1.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dd {

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};
// 0xRRGGBB with a separate alpha.
Color Hex(std::uint32_t rgb, float a = 1.0f);
Color Mix(Color x, Color y, float t);
Color WithAlpha(Color c, float a);

enum class Blend { kOver, kAdd, kReplace, kErase };

class Image {
 public:
  Image() = default;
  Image(int w, int h, Color fill = {});
  int W() const { return w_; }
  int H() const { return h_; }
  Color& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Color& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  // Blends c at (x, y) with the given coverage (0..1); outside the canvas does nothing.
  void Put(int x, int y, Color c, float coverage, Blend mode = Blend::kOver);

  // dist(x, y) gives the signed distance in pixels from the shape's edge (negative inside)
  // for the pixel centre (x + 0.5, y + 0.5); only the box [x0, x1) x [y0, y1) is visited.
  void PaintSdf(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& dist,
                Color c, Blend mode = Blend::kOver, float soft = 1.0f);
  // Like PaintSdf, with the colour chosen per pixel.
  void Shade(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& dist,
             const std::function<Color(float, float)>& color, Blend mode = Blend::kOver,
             float soft = 1.0f);

  void Fill(Color c);
  void Disc(float cx, float cy, float r, Color c, Blend mode = Blend::kOver, float soft = 1.0f);
  void Ring(float cx, float cy, float r, float width, Color c, Blend mode = Blend::kOver);
  void Rect(float x0, float y0, float x1, float y1, Color c, Blend mode = Blend::kOver);
  void RoundRect(float x0, float y0, float x1, float y1, float radius, Color c,
                 Blend mode = Blend::kOver);
  void Line(float x0, float y0, float x1, float y1, float width, Color c, Blend mode = Blend::kOver);
  void Polygon(const std::vector<std::pair<float, float>>& pts, Color c, Blend mode = Blend::kOver);
  // A soft round glow: alpha falls from c.a at the centre to 0 at radius r with the given power.
  void Glow(float cx, float cy, float r, Color c, float power = 2.0f, Blend mode = Blend::kAdd);
  void VerticalGradient(Color top, Color bottom);
  // Copies src onto this canvas at (x, y) with source-over blending.
  void Draw(const Image& src, int x, int y);
  // Draws an outline of the given width round everything opaque, behind it.
  void Outline(float width, Color c);
  // A copy scaled to w x h with bilinear filtering.
  Image Scaled(int w, int h) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Color> px_;
};

// Deterministic value noise in 0..1; with period > 0 the noise tiles every period units.
float Noise(float x, float y, int seed, int period = 0);
// Fractal sum of octaves of Noise, in 0..1.
float Fbm(float x, float y, int octaves, int seed, int period = 0);
// A fixed integer hash for scattering.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
float Hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

}  // namespace dd
