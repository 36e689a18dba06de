// The fixed-function pipeline as generated GLSL: a key that captures every state the
// shaders depend on, and the vertex and fragment source made from it. Pure: no GL calls,
// so the generator is testable without a context.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "d3d9.h"

namespace d3d9 {

// Vertex attribute locations (bound before linking).
enum Attrib : uint32_t {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrDiffuse = 2,
  kAttrSpecular = 3,
  kAttrPointSize = 4,
  kAttrTex0 = 5,  // kAttrTex0 + i for texture coordinate set i (8 sets)
  kAttrCount = 13,
};

// A vertex layout decoded from an FVF code.
struct FvfLayout {
  DWORD fvf = 0;  // the code it was decoded from
  bool valid = false;
  bool rhw = false;
  bool normal = false, psize = false, diffuse = false, specular = false;
  uint32_t texCount = 0;
  uint32_t posOffset = 0, posSize = 0;  // floats
  uint32_t normalOffset = 0, psizeOffset = 0, diffuseOffset = 0, specularOffset = 0;
  uint32_t texOffset[8] = {};
  uint32_t size = 0;  // bytes
};
// Why an FVF is refused, or null when it is accepted.
const char* DecodeFvf(DWORD fvf, FvfLayout* out);

struct FfStage {
  uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3];  // arg[0] is ARG0, [1] ARG1, [2] ARG2
  uint8_t texCoord;   // coordinate set, or 0xFF for point-sprite coordinates
  uint8_t resultTemp; // 1: the stage writes D3DTA_TEMP
};

// Everything the generated shaders depend on. Zero-filled before use, compared bytewise.
struct FfKey {
  uint8_t rhw, normal, diffuse, specular, psize, texCount;
  uint8_t lighting, lightCount, normalize, localViewer, specularEnable, colorVertex;
  uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
  uint8_t fogMode;   // D3DFOG_*, 0 when fog is off
  uint8_t fogTable;  // 1: per-pixel (table) fog, 0: per-vertex fog
  uint8_t rangeFog;
  uint8_t points, pointScale, pointSprite;
  uint8_t flat;
  uint8_t alphaFunc;  // D3DCMP_*, 0 when the alpha test is off
  uint8_t stageCount;
  FfStage stages[8];

  bool operator==(const FfKey& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

struct FfKeyHash {
  size_t operator()(const FfKey& k) const {
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

std::string VertexShaderSource(const FfKey& key);
std::string FragmentShaderSource(const FfKey& key);

// The uniforms of the generated programs, by name; gl_context.cpp looks them up.
enum Uniform : uint32_t {
  kUWvp, kUWv, kUNormal, kUViewport, kUHalfPixel, kUAmbient, kUMatDiffuse, kUMatAmbient,
  kUMatSpecular, kUMatEmissive, kUPower, kULightDir, kULightDiffuse, kULightSpecular,
  kULightAmbient, kUFog, kUFogColor, kUPoint, kUPointScale, kUTFactor, kUAlphaRef,
  kUniformCount
};
const char* UniformName(Uniform u);

}  // namespace d3d9
