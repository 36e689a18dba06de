// Scaling of ARGB images for the texture loader: point, bilinear and the box and triangle
// kernels (which average over the source footprint when shrinking).
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx {

enum class Kernel { Point, Linear, Box, Triangle };

// src is sw x sh ARGB; the result is dw x dh ARGB.
std::vector<uint32_t> Resample(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t dw,
                               uint32_t dh, Kernel k);

}  // namespace d3dx
