// Separable resampling: each output texel is a weighted sum of source texels under a
// kernel centred on the texel's centre mapped into the source, edges clamped.
#include "d3dx9/image/resample.h"

#include <algorithm>
#include <cmath>

namespace d3dx {
namespace {

struct Tap {
  uint32_t first;
  std::vector<float> w;
};

// The taps of one axis: for each destination index, the source range and its weights.
std::vector<Tap> Taps(uint32_t sn, uint32_t dn, Kernel k) {
  std::vector<Tap> taps(dn);
  double scale = double(sn) / dn;
  double support = std::max(1.0, scale);  // widen the kernel when shrinking
  for (uint32_t d = 0; d < dn; ++d) {
    double centre = (d + 0.5) * scale;  // in source units, texel i covers [i, i+1)
    Tap& t = taps[d];
    if (k == Kernel::Point) {
      t.first = std::min<uint32_t>(uint32_t(centre), sn - 1);
      t.w = {1.0f};
      continue;
    }
    double radius = (k == Kernel::Box ? 0.5 : 1.0) * (k == Kernel::Linear ? 1.0 : support);
    int lo = int(std::floor(centre - radius - 0.5)), hi = int(std::ceil(centre + radius - 0.5));
    lo = std::max(lo, 0);
    hi = std::min(hi, int(sn) - 1);
    t.first = uint32_t(lo);
    double sum = 0;
    std::vector<double> ws;
    for (int i = lo; i <= hi; ++i) {
      double dist = std::fabs(i + 0.5 - centre);
      double w;
      if (k == Kernel::Box) {
        // Overlap of the source texel with the footprint [centre - r, centre + r].
        double a = std::max(double(i), centre - radius), b = std::min(i + 1.0, centre + radius);
        w = std::max(0.0, b - a);
      } else {
        w = std::max(0.0, 1.0 - dist / radius);
      }
      ws.push_back(w);
      sum += w;
    }
    if (sum <= 0) {  // footprint between texel centres at an edge: nearest texel
      t.first = std::min<uint32_t>(uint32_t(centre), sn - 1);
      t.w = {1.0f};
      continue;
    }
    for (double w : ws) t.w.push_back(float(w / sum));
  }
  return taps;
}

}  // namespace

std::vector<uint32_t> Resample(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t dw,
                               uint32_t dh, Kernel k) {
  std::vector<uint32_t> out(size_t(dw) * dh);
  if (sw == dw && sh == dh) {
    std::copy(src, src + size_t(sw) * sh, out.begin());
    return out;
  }
  std::vector<Tap> tx = Taps(sw, dw, k), ty = Taps(sh, dh, k);
  // Horizontal pass into floats (4 channels), then vertical.
  std::vector<float> mid(size_t(dw) * sh * 4);
  for (uint32_t y = 0; y < sh; ++y) {
    const uint32_t* row = src + size_t(y) * sw;
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const Tap& t = tx[x];
      for (size_t i = 0; i < t.w.size(); ++i) {
        uint32_t c = row[t.first + i];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += t.w[i] * float((c >> (8 * ch)) & 255);
      }
      std::copy(acc, acc + 4, &mid[(size_t(y) * dw + x) * 4]);
    }
  }
  for (uint32_t y = 0; y < dh; ++y) {
    const Tap& t = ty[y];
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < t.w.size(); ++i) {
        const float* m = &mid[((t.first + i) * dw + x) * 4];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += t.w[i] * m[ch];
      }
      uint32_t c = 0;
      for (int ch = 0; ch < 4; ++ch)
        c |= uint32_t(std::clamp(std::lround(acc[ch]), 0L, 255L)) << (8 * ch);
      out[size_t(y) * dw + x] = c;
    }
  }
  return out;
}

}  // namespace d3dx
