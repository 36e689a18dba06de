// The state tables: every render state, texture stage state and sampler state of
// Direct3D 9 with its class and its documented default. Pure data and checks, no GL; the
// device consults them on every Set and Get, and docs/graphics-states.md mirrors them.
#pragma once

#include "d3d9.h"

namespace d3d9 {

enum class StateClass : uint8_t {
  Unknown,      // not a state of Direct3D 9: Set and Get fail
  Implemented,  // every documented value the checker accepts has its effect
  DefaultOnly,  // only the default value is accepted; any other is refused
};

struct StateInfo {
  const char* name;  // null for Unknown
  StateClass cls;
  DWORD def;                  // the Direct3D default
  bool (*valid)(DWORD value); // null: every value is accepted
};

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kStageStateCount = 33;
constexpr DWORD kSamplerStateCount = 14;
constexpr DWORD kMaxStages = 8;

const StateInfo& RenderStateInfo(DWORD state);
const StateInfo& StageStateInfo(DWORD type);
const StateInfo& SamplerStateInfo(DWORD type);

// Defaults that depend on the stage (COLOROP, ALPHAOP, TEXCOORDINDEX) or on the present
// parameters (ZENABLE).
DWORD StageStateDefault(DWORD stage, DWORD type);
DWORD RenderStateDefault(DWORD state, bool autoDepthStencil);

// D3D float states are stored as their bits.
inline float AsFloat(DWORD v) {
  float f;
  memcpy(&f, &v, 4);
  return f;
}
inline DWORD FloatBits(float f) {
  DWORD v;
  memcpy(&v, &f, 4);
  return v;
}


}  // namespace d3d9
