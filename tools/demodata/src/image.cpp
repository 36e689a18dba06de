/*
 * Paints into an image of float colours with straight (not premultiplied) alpha. The shapes from
 * Disc to Polygon are signed distances, negative inside: Shade samples them at pixel centres,
 * turns the distance into edge coverage and hands the pixel to Put, which clips and blends. Glow
 * and Draw call Put directly, while Fill, VerticalGradient and Scaled store pixels without
 * blending. The hash and noise functions depend on their arguments alone, so the same inputs give
 * the same values on each run.
 */
#include "image.hpp"

#include <algorithm>
#include <cmath>

namespace dd {

Color Hex(std::uint32_t rgb, float a) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}
Color Mix(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// e0 and e1 must differ, as their difference is the divisor; with e0 above e1 the curve falls
// instead of rising. A quarter of the way along gives about 0.156.
float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Image::Image(int w, int h, Color fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

void Image::Put(int x, int y, Color c, float coverage, Blend mode) {
  // Draw relies on this test to clip a source that hangs over the border.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
  Color& d = At(x, y);
  float sa = Clamp01(c.a * coverage);
  switch (mode) {
    case Blend::kReplace:
      // Coverage alone is the weight here, and alpha is mixed like the other channels, so a
      // transparent c can cut a hole.
      d = Mix(d, c, Clamp01(coverage));
      break;
    case Blend::kErase:
      d.a = d.a * (1 - sa);
      break;
    case Blend::kAdd: {
      // On an empty pixel, a red of 1 with sa 0.25 sums to 0.25, and the division by na below
      // brings it back to 1.
      d.r = Clamp01(d.r * d.a + c.r * sa);
      d.g = Clamp01(d.g * d.a + c.g * sa);
      d.b = Clamp01(d.b * d.a + c.b * sa);
      float na = Clamp01(d.a + sa);
      if (na > 0) {
        // Keep the stored colour straight: divide the premultiplied sum by the new alpha.
        d.r = Clamp01(d.r / na);
        d.g = Clamp01(d.g / na);
        d.b = Clamp01(d.b / na);
      }
      d.a = na;
      break;
    }
    case Blend::kOver: {
      float oa = sa + d.a * (1 - sa);
      // Source and target are both fully transparent, and the divisions below would be by zero.
      if (oa <= 0) {
        d = {c.r, c.g, c.b, 0};
        return;
      }
      d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
      d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
      d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
      d.a = oa;
      break;
    }
  }
}

void Image::Shade(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& dist,
                  const std::function<Color(float, float)>& color, Blend mode, float soft) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(w_, static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(h_, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = dist(px, py);
      // Coverage is 0.5 on the outline itself. With soft 1 it falls from 1 at half a pixel inside
      // to 0 at half a pixel outside; soft must be above zero.
      float cov = Clamp01(0.5f - d / soft);
      if (cov > 0) Put(x, y, color(px, py), cov, mode);
    }
}

void Image::PaintSdf(float x0, float y0, float x1, float y1, const std::function<float(float, float)>& dist,
                     Color c, Blend mode, float soft) {
  Shade(x0, y0, x1, y1, dist, [c](float, float) { return c; }, mode, soft);
}

void Image::Fill(Color c) { std::fill(px_.begin(), px_.end(), c); }

void Image::Disc(float cx, float cy, float r, Color c, Blend mode, float soft) {
  PaintSdf(cx - r - soft, cy - r - soft, cx + r + soft, cy + r + soft,
           [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c, mode, soft);
}

void Image::Ring(float cx, float cy, float r, float width, Color c, Blend mode) {
  // r is the middle of the band: r 10 with width 4 paints from 8 to 12.
  float o = r + width / 2 + 1;
  PaintSdf(cx - o, cy - o, cx + o, cy + o,
           [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2; }, c, mode);
}

void Image::Rect(float x0, float y0, float x1, float y1, Color c, Blend mode) {
  RoundRect(x0, y0, x1, y1, 0, c, mode);
}

void Image::RoundRect(float x0, float y0, float x1, float y1, float radius, Color c, Blend mode) {
  // The box is shrunk by the radius and the distance reduced by it again, which rounds the
  // corners. For 0..20 by 0..10 with radius 2, hx is 8; at (20, 5) qx is 2, and 2 - 2 = 0 puts the
  // point on the edge. The radius must not exceed half the shorter side.
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  PaintSdf(x0, y0, x1, y1,
           [=](float x, float y) {
             float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
             float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
             return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
           },
           c, mode);
}

void Image::Line(float x0, float y0, float x1, float y1, float width, Color c, Blend mode) {
  float hw = width / 2;
  PaintSdf(std::min(x0, x1) - hw - 1, std::min(y0, y1) - hw - 1, std::max(x0, x1) + hw + 1,
           std::max(y0, y1) + hw + 1,
           [=](float x, float y) {
             float dx = x1 - x0, dy = y1 - y0;
             float l2 = dx * dx + dy * dy;
             // Clamping t to the segment gives the line round ends. A line of no length becomes a
             // dot of diameter width.
             float t = l2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / l2) : 0;
             return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - hw;
           },
           c, mode);
}

void Image::Polygon(const std::vector<std::pair<float, float>>& pts, Color c, Blend mode) {
  if (pts.size() < 3) return;
  float minx = pts[0].first, maxx = minx, miny = pts[0].second, maxy = miny;
  for (auto& p : pts) {
    minx = std::min(minx, p.first);
    maxx = std::max(maxx, p.first);
    miny = std::min(miny, p.second);
    maxy = std::max(maxy, p.second);
  }
  PaintSdf(minx, miny, maxx, maxy,
           [&pts](float x, float y) {
             float best = 1e30f;
             bool inside = false;
             size_t n = pts.size();
             // j trails i and starts at the last point, so the closing edge is included.
             for (size_t i = 0, j = n - 1; i < n; j = i++) {
               float ax = pts[j].first, ay = pts[j].second, bx = pts[i].first, by = pts[i].second;
               float dx = bx - ax, dy = by - ay;
               float l2 = dx * dx + dy * dy;
               float t = l2 > 0 ? Clamp01(((x - ax) * dx + (y - ay) * dy) / l2) : 0;
               best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
               // Counts the edges crossed to the right of the point; an odd number means inside,
               // so overlapping parts of a self-crossing outline can be holes. The first
               // comparison leaves out level edges, which keeps by - ay from being zero, and
               // counts a corner shared by two edges correctly.
               if (((ay > y) != (by > y)) && (x < (bx - ax) * (y - ay) / (by - ay) + ax)) inside = !inside;
             }
             return inside ? -best : best;
           },
           c, mode);
}

void Image::Glow(float cx, float cy, float r, Color c, float power, Blend mode) {
  int x0 = std::max(0, static_cast<int>(cx - r)), x1 = std::min(w_, static_cast<int>(cx + r) + 1);
  int y0 = std::max(0, static_cast<int>(cy - r)), y1 = std::min(h_, static_cast<int>(cy + r) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      if (d >= 1) continue;
      // Halfway out with power 2 the coverage is 0.25; a higher power draws the light closer to
      // the centre.
      Put(x, y, c, std::pow(1 - d, power), mode);
    }
}

void Image::VerticalGradient(Color top, Color bottom) {
  for (int y = 0; y < h_; ++y) {
    Color c = Mix(top, bottom, h_ > 1 ? static_cast<float>(y) / (h_ - 1) : 0);
    for (int x = 0; x < w_; ++x) At(x, y) = c;
  }
}

void Image::Draw(const Image& src, int x, int y) {
  for (int j = 0; j < src.H(); ++j)
    for (int i = 0; i < src.W(); ++i) {
      const Color& s = src.At(i, j);
      Put(x + i, y + j, s, 1.0f);
    }
}

void Image::Outline(float width, Color c) {
  int r = static_cast<int>(std::ceil(width));
  // Coverage for the whole image is collected before any pixel changes. In a single pass, freshly
  // written outline pixels would count as part of the shape and the outline would spread.
  std::vector<float> cover(px_.size(), 0.0f);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
          // With width 2, a neighbour 1 pixel away counts in full and one 2 pixels away counts
          // half, which softens the rim.
          float a = At(sx, sy).a * Clamp01(width + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
          best = std::max(best, a);
        }
      cover[static_cast<size_t>(y) * w_ + x] = best;
    }
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      Color top = At(x, y);
      Color under = WithAlpha(c, c.a * cover[static_cast<size_t>(y) * w_ + x]);
      At(x, y) = under;
      Put(x, y, top, 1.0f);
    }
}

Image Image::Scaled(int w, int h) const {
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps pixel centres to pixel centres. Going from 4 to 2 pixels wide, x = 0 gives sx 0.5, an
      // even blend of source pixels 0 and 1.
      float sx = (x + 0.5f) * w_ / w - 0.5f, sy = (y + 0.5f) * h_ / h - 0.5f;
      int ix = std::clamp(static_cast<int>(std::floor(sx)), 0, w_ - 1);
      int iy = std::clamp(static_cast<int>(std::floor(sy)), 0, h_ - 1);
      int jx = std::min(ix + 1, w_ - 1), jy = std::min(iy + 1, h_ - 1);
      float fx = Clamp01(sx - ix), fy = Clamp01(sy - iy);
      Color a = Mix(At(ix, iy), At(jx, iy), fx), b = Mix(At(ix, jy), At(jx, jy), fx);
      out.At(x, y) = Mix(a, b, fy);
    }
  return out;
}

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = 0x9E3779B9u ^ a;
  h = (h ^ (b + 0x7F4A7C15u + (h << 6) + (h >> 2))) * 0x85EBCA6Bu;
  h = (h ^ (c + 0x165667B1u + (h << 6) + (h >> 2))) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x27D4EB2Fu;
  h ^= h >> 15;
  return h;
}

float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // 24 bits fit a float exactly, so the result stays below 1.
  return (Hash(a, b, c) & 0xFFFFFF) / 16777216.0f;
}

float Noise(float x, float y, int seed, int period) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  auto corner = [&](int cx, int cy) {
    if (period > 0) {
      // % keeps the sign of a negative operand, so period is added before a second %: with period
      // 8, corner -1 becomes 7. Opposite edges then share corners and the pattern tiles.
      cx = ((cx % period) + period) % period;
      cy = ((cy % period) + period) % period;
    }
    return Hash01(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), static_cast<std::uint32_t>(seed));
  };
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = corner(ix, iy), b = corner(ix + 1, iy), c = corner(ix, iy + 1), d = corner(ix + 1, iy + 1);
  return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

float Fbm(float x, float y, int octaves, int seed, int period) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave has its own seed, double the frequency and half the weight. period doubles along
    // with the coordinates, or the finer octaves would not repeat over the same area as the first.
    sum += amp * Noise(x, y, seed + o * 31, period);
    norm += amp;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
    amp *= 0.5f;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875, and the division brings the sum back to the
  // range of Noise. octaves must be at least 1.
  return sum / norm;
}

}  // namespace dd
