/*
 * Answers, for a render, texture stage or sampler state, what it is called, how it is classed,
 * what its default is and which values pass its check. The rows are written as three plain arrays
 * and copied, while static objects are initialised, into tables indexed by state id, so a lookup
 * is one bounds test and one array access. An id beyond a table gives a shared entry of class
 * Unknown. Defaults that depend on the stage or on the depth buffer come from the two default
 * functions at the end, which override the table. Static initialisers in other files must not rely
 * on these tables being filled.
 */
#include "states.h"

namespace d3d9 {
namespace {

// The range checks here rely on the D3D enumerators being contiguous. Most of these enumerations
// start at 1, so a value of 0 is refused.
bool Blend(DWORD v) { return v >= D3DBLEND_ZERO && v <= D3DBLEND_INVBLENDFACTOR; }
bool BlendOp(DWORD v) { return v >= D3DBLENDOP_ADD && v <= D3DBLENDOP_MAX; }
bool Cmp(DWORD v) { return v >= D3DCMP_NEVER && v <= D3DCMP_ALWAYS; }
bool Cull(DWORD v) { return v >= D3DCULL_NONE && v <= D3DCULL_CCW; }
bool Fill(DWORD v) { return v >= D3DFILL_POINT && v <= D3DFILL_SOLID; }
bool Shade(DWORD v) { return v == D3DSHADE_FLAT || v == D3DSHADE_GOURAUD; }  // no Phong
bool ZBuffer(DWORD v) { return v == D3DZB_FALSE || v == D3DZB_TRUE; }       // no W buffer
// D3DFOG_NONE is 0 and DWORD is unsigned, so an upper bound is enough. The same holds for the
// material sources and the mip filter.
bool FogMode(DWORD v) { return v <= D3DFOG_LINEAR; }
bool StencilOp(DWORD v) { return v >= D3DSTENCILOP_KEEP && v <= D3DSTENCILOP_DECR; }
bool MaterialSource(DWORD v) { return v <= D3DMCS_COLOR2; }
bool ColorMask(DWORD v) { return v <= 0xF; }
// The state carries the bits of a float: 0xBF800000 is -1.0 and is refused. NaN fails too, as it
// compares false with everything, while negative zero passes.
bool NonNegativeFloat(DWORD v) { return AsFloat(v) >= 0.0f; }

bool TextureOp(DWORD v) {
  // These three operations lie inside the range from D3DTOP_DISABLE to D3DTOP_LERP, so they have
  // to be picked out by name before the range test.
  switch (v) {
    case D3DTOP_PREMODULATE:
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE:
      return false;
    default:
      return v >= D3DTOP_DISABLE && v <= D3DTOP_LERP;
  }
}
// Colour-only operations have no alpha form.
bool AlphaOp(DWORD v) {
  // The four operations that mix alpha and colour are neighbours in the enumeration, so one range
  // removes them.
  if (v >= D3DTOP_MODULATEALPHA_ADDCOLOR && v <= D3DTOP_MODULATEINVCOLOR_ADDALPHA) return false;
  return v != D3DTOP_DOTPRODUCT3 && TextureOp(v);
}
bool TextureArg(DWORD v) {
  // The low bits select the source and two flags may modify it. D3DTA_TEXTURE | D3DTA_COMPLEMENT
  // passes; D3DTA_CONSTANT lies just above D3DTA_TEMP and is refused, as is a value with any other
  // bit set.
  DWORD source = v & D3DTA_SELECTMASK;
  return source <= D3DTA_TEMP && (v & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
}
// This names a register to write, so the complement and alpha-replicate flags, which make sense
// only for reading, are refused.
bool ResultArg(DWORD v) { return v == D3DTA_CURRENT || v == D3DTA_TEMP; }
// The flags for generated texture coordinates sit in the upper 16 bits, so a value carrying one
// lands above the limit.
bool TexCoordIndex(DWORD v) { return v < kMaxStages; }  // pass-through only
// D3DTADDRESS_MIRRORONCE comes after D3DTADDRESS_BORDER and is therefore refused.
bool Address(DWORD v) { return v >= D3DTADDRESS_WRAP && v <= D3DTADDRESS_BORDER; }
// Unlike the mip filter, which may be D3DTEXF_NONE to turn mipmapping off, these two need a real
// filter. Anisotropic filtering is refused.
bool MinMagFilter(DWORD v) { return v == D3DTEXF_POINT || v == D3DTEXF_LINEAR; }
bool MipFilter(DWORD v) { return v <= D3DTEXF_LINEAR; }

// Gives the bit pattern of a float, the form in which D3D passes float states: F(1.0f) is
// 0x3F800000.
constexpr DWORD F(float f) { return __builtin_bit_cast(DWORD, f); }

constexpr StateClass I = StateClass::Implemented;
constexpr StateClass D = StateClass::DefaultOnly;

struct Entry {
  DWORD id;
  StateInfo info;
};

// The # operator turns the state's name into the text stored with it. A float default must go
// through F, because the cast to DWORD would convert 1.0f to the integer 1 instead of keeping its
// bits.
#define S(id, cls, def, valid) {id, {#id, cls, (DWORD)(def), valid}}

// The order of rows is free, since Table files each one under its id. A null last column means the
// row brings no value check. The default for D3DRS_ZENABLE is only half the story:
// RenderStateDefault replaces it according to the depth buffer.
const Entry kRenderStates[] = {
    S(D3DRS_ZENABLE, I, D3DZB_TRUE, ZBuffer),
    S(D3DRS_FILLMODE, I, D3DFILL_SOLID, Fill),
    S(D3DRS_SHADEMODE, I, D3DSHADE_GOURAUD, Shade),
    S(D3DRS_ZWRITEENABLE, I, TRUE, nullptr),
    S(D3DRS_ALPHATESTENABLE, I, FALSE, nullptr),
    S(D3DRS_LASTPIXEL, D, TRUE, nullptr),
    S(D3DRS_SRCBLEND, I, D3DBLEND_ONE, Blend),
    S(D3DRS_DESTBLEND, I, D3DBLEND_ZERO, Blend),
    S(D3DRS_CULLMODE, I, D3DCULL_CCW, Cull),
    S(D3DRS_ZFUNC, I, D3DCMP_LESSEQUAL, Cmp),
    S(D3DRS_ALPHAREF, I, 0, nullptr),
    S(D3DRS_ALPHAFUNC, I, D3DCMP_ALWAYS, Cmp),
    S(D3DRS_DITHERENABLE, I, FALSE, nullptr),
    S(D3DRS_ALPHABLENDENABLE, I, FALSE, nullptr),
    S(D3DRS_FOGENABLE, I, FALSE, nullptr),
    S(D3DRS_SPECULARENABLE, I, FALSE, nullptr),
    S(D3DRS_FOGCOLOR, I, 0, nullptr),
    S(D3DRS_FOGTABLEMODE, I, D3DFOG_NONE, FogMode),
    S(D3DRS_FOGSTART, I, F(0.0f), nullptr),
    S(D3DRS_FOGEND, I, F(1.0f), nullptr),
    S(D3DRS_FOGDENSITY, I, F(1.0f), nullptr),
    S(D3DRS_RANGEFOGENABLE, I, FALSE, nullptr),
    S(D3DRS_STENCILENABLE, I, FALSE, nullptr),
    S(D3DRS_STENCILFAIL, I, D3DSTENCILOP_KEEP, StencilOp),
    S(D3DRS_STENCILZFAIL, I, D3DSTENCILOP_KEEP, StencilOp),
    S(D3DRS_STENCILPASS, I, D3DSTENCILOP_KEEP, StencilOp),
    S(D3DRS_STENCILFUNC, I, D3DCMP_ALWAYS, Cmp),
    S(D3DRS_STENCILREF, I, 0, nullptr),
    S(D3DRS_STENCILMASK, I, 0xFFFFFFFF, nullptr),
    S(D3DRS_STENCILWRITEMASK, I, 0xFFFFFFFF, nullptr),
    S(D3DRS_TEXTUREFACTOR, I, 0xFFFFFFFF, nullptr),
    S(D3DRS_WRAP0, D, 0, nullptr),
    S(D3DRS_WRAP1, D, 0, nullptr),
    S(D3DRS_WRAP2, D, 0, nullptr),
    S(D3DRS_WRAP3, D, 0, nullptr),
    S(D3DRS_WRAP4, D, 0, nullptr),
    S(D3DRS_WRAP5, D, 0, nullptr),
    S(D3DRS_WRAP6, D, 0, nullptr),
    S(D3DRS_WRAP7, D, 0, nullptr),
    S(D3DRS_CLIPPING, I, TRUE, nullptr),
    S(D3DRS_LIGHTING, I, TRUE, nullptr),
    S(D3DRS_AMBIENT, I, 0, nullptr),
    S(D3DRS_FOGVERTEXMODE, I, D3DFOG_NONE, FogMode),
    S(D3DRS_COLORVERTEX, I, TRUE, nullptr),
    S(D3DRS_LOCALVIEWER, I, TRUE, nullptr),
    S(D3DRS_NORMALIZENORMALS, I, FALSE, nullptr),
    S(D3DRS_DIFFUSEMATERIALSOURCE, I, D3DMCS_COLOR1, MaterialSource),
    S(D3DRS_SPECULARMATERIALSOURCE, I, D3DMCS_COLOR2, MaterialSource),
    S(D3DRS_AMBIENTMATERIALSOURCE, I, D3DMCS_MATERIAL, MaterialSource),
    S(D3DRS_EMISSIVEMATERIALSOURCE, I, D3DMCS_MATERIAL, MaterialSource),
    S(D3DRS_VERTEXBLEND, D, D3DVBF_DISABLE, nullptr),
    S(D3DRS_CLIPPLANEENABLE, D, 0, nullptr),
    S(D3DRS_POINTSIZE, I, F(1.0f), NonNegativeFloat),
    S(D3DRS_POINTSIZE_MIN, I, F(1.0f), NonNegativeFloat),
    S(D3DRS_POINTSPRITEENABLE, I, FALSE, nullptr),
    S(D3DRS_POINTSCALEENABLE, I, FALSE, nullptr),
    S(D3DRS_POINTSCALE_A, I, F(1.0f), NonNegativeFloat),
    S(D3DRS_POINTSCALE_B, I, F(0.0f), NonNegativeFloat),
    S(D3DRS_POINTSCALE_C, I, F(0.0f), NonNegativeFloat),
    S(D3DRS_MULTISAMPLEANTIALIAS, I, TRUE, nullptr),
    S(D3DRS_MULTISAMPLEMASK, I, 0xFFFFFFFF, nullptr),
    S(D3DRS_PATCHEDGESTYLE, D, D3DPATCHEDGE_DISCRETE, nullptr),
    S(D3DRS_DEBUGMONITORTOKEN, D, D3DDMT_ENABLE, nullptr),
    S(D3DRS_POINTSIZE_MAX, I, F(64.0f), NonNegativeFloat),
    S(D3DRS_INDEXEDVERTEXBLENDENABLE, D, FALSE, nullptr),
    S(D3DRS_COLORWRITEENABLE, I, 0xF, ColorMask),
    S(D3DRS_TWEENFACTOR, D, F(0.0f), nullptr),
    S(D3DRS_BLENDOP, I, D3DBLENDOP_ADD, BlendOp),
    S(D3DRS_POSITIONDEGREE, D, D3DDEGREE_CUBIC, nullptr),
    S(D3DRS_NORMALDEGREE, D, D3DDEGREE_LINEAR, nullptr),
    S(D3DRS_SCISSORTESTENABLE, D, FALSE, nullptr),
    S(D3DRS_SLOPESCALEDEPTHBIAS, D, 0, nullptr),
    S(D3DRS_ANTIALIASEDLINEENABLE, D, FALSE, nullptr),
    S(D3DRS_MINTESSELLATIONLEVEL, D, F(1.0f), nullptr),
    S(D3DRS_MAXTESSELLATIONLEVEL, D, F(1.0f), nullptr),
    S(D3DRS_ADAPTIVETESS_X, D, F(0.0f), nullptr),
    S(D3DRS_ADAPTIVETESS_Y, D, F(0.0f), nullptr),
    S(D3DRS_ADAPTIVETESS_Z, D, F(1.0f), nullptr),
    S(D3DRS_ADAPTIVETESS_W, D, F(0.0f), nullptr),
    S(D3DRS_ENABLEADAPTIVETESSELLATION, D, FALSE, nullptr),
    S(D3DRS_TWOSIDEDSTENCILMODE, D, FALSE, nullptr),
    S(D3DRS_CCW_STENCILFAIL, D, D3DSTENCILOP_KEEP, nullptr),
    S(D3DRS_CCW_STENCILZFAIL, D, D3DSTENCILOP_KEEP, nullptr),
    S(D3DRS_CCW_STENCILPASS, D, D3DSTENCILOP_KEEP, nullptr),
    S(D3DRS_CCW_STENCILFUNC, D, D3DCMP_ALWAYS, nullptr),
    S(D3DRS_COLORWRITEENABLE1, D, 0xF, nullptr),
    S(D3DRS_COLORWRITEENABLE2, D, 0xF, nullptr),
    S(D3DRS_COLORWRITEENABLE3, D, 0xF, nullptr),
    S(D3DRS_BLENDFACTOR, I, 0xFFFFFFFF, nullptr),
    S(D3DRS_SRGBWRITEENABLE, D, 0, nullptr),
    S(D3DRS_DEPTHBIAS, D, 0, nullptr),
    S(D3DRS_WRAP8, D, 0, nullptr),
    S(D3DRS_WRAP9, D, 0, nullptr),
    S(D3DRS_WRAP10, D, 0, nullptr),
    S(D3DRS_WRAP11, D, 0, nullptr),
    S(D3DRS_WRAP12, D, 0, nullptr),
    S(D3DRS_WRAP13, D, 0, nullptr),
    S(D3DRS_WRAP14, D, 0, nullptr),
    S(D3DRS_WRAP15, D, 0, nullptr),
    S(D3DRS_SEPARATEALPHABLENDENABLE, I, FALSE, nullptr),
    S(D3DRS_SRCBLENDALPHA, I, D3DBLEND_ONE, Blend),
    S(D3DRS_DESTBLENDALPHA, I, D3DBLEND_ZERO, Blend),
    S(D3DRS_BLENDOPALPHA, I, D3DBLENDOP_ADD, BlendOp),
};

// One row serves every stage, so the defaults of D3DTSS_COLOROP, D3DTSS_ALPHAOP and
// D3DTSS_TEXCOORDINDEX are not right for all of them. Use StageStateDefault for a default, not the
// def field.
const Entry kStageStates[] = {
    S(D3DTSS_COLOROP, I, D3DTOP_DISABLE, TextureOp),
    S(D3DTSS_COLORARG1, I, D3DTA_TEXTURE, TextureArg),
    S(D3DTSS_COLORARG2, I, D3DTA_CURRENT, TextureArg),
    S(D3DTSS_ALPHAOP, I, D3DTOP_DISABLE, AlphaOp),
    S(D3DTSS_ALPHAARG1, I, D3DTA_TEXTURE, TextureArg),
    S(D3DTSS_ALPHAARG2, I, D3DTA_CURRENT, TextureArg),
    S(D3DTSS_BUMPENVMAT00, D, F(0.0f), nullptr),
    S(D3DTSS_BUMPENVMAT01, D, F(0.0f), nullptr),
    S(D3DTSS_BUMPENVMAT10, D, F(0.0f), nullptr),
    S(D3DTSS_BUMPENVMAT11, D, F(0.0f), nullptr),
    S(D3DTSS_TEXCOORDINDEX, I, 0, TexCoordIndex),
    S(D3DTSS_BUMPENVLSCALE, D, F(0.0f), nullptr),
    S(D3DTSS_BUMPENVLOFFSET, D, F(0.0f), nullptr),
    S(D3DTSS_TEXTURETRANSFORMFLAGS, D, D3DTTFF_DISABLE, nullptr),
    S(D3DTSS_COLORARG0, I, D3DTA_CURRENT, TextureArg),
    S(D3DTSS_ALPHAARG0, I, D3DTA_CURRENT, TextureArg),
    S(D3DTSS_RESULTARG, I, D3DTA_CURRENT, ResultArg),
    S(D3DTSS_CONSTANT, D, 0, nullptr),
};

// Nothing in this file varies these by sampler, so the defaults hold for each one.
const Entry kSamplerStates[] = {
    S(D3DSAMP_ADDRESSU, I, D3DTADDRESS_WRAP, Address),
    S(D3DSAMP_ADDRESSV, I, D3DTADDRESS_WRAP, Address),
    S(D3DSAMP_ADDRESSW, I, D3DTADDRESS_WRAP, Address),
    S(D3DSAMP_BORDERCOLOR, I, 0, nullptr),
    S(D3DSAMP_MAGFILTER, I, D3DTEXF_POINT, MinMagFilter),
    S(D3DSAMP_MINFILTER, I, D3DTEXF_POINT, MinMagFilter),
    S(D3DSAMP_MIPFILTER, I, D3DTEXF_NONE, MipFilter),
    S(D3DSAMP_MIPMAPLODBIAS, I, F(0.0f), nullptr),
    S(D3DSAMP_MAXMIPLEVEL, I, 0, nullptr),
    S(D3DSAMP_MAXANISOTROPY, D, 1, nullptr),
    S(D3DSAMP_SRGBTEXTURE, D, 0, nullptr),
    S(D3DSAMP_ELEMENTINDEX, D, 0, nullptr),
    S(D3DSAMP_DMAPOFFSET, D, 0, nullptr),
};

#undef S

template <size_t N>
struct Table {
  // The ids have gaps; an id below N without a row keeps this value-initialised entry, which has
  // no row's name or check.
  StateInfo byId[N] = {};
  template <size_t M>
  explicit Table(const Entry (&entries)[M]) {
    // The id is not checked against N, so N must be larger than the highest id in the array. If an
    // id is listed twice, the later row wins.
    for (const Entry& e : entries) byId[e.id] = e.info;
  }
  const StateInfo& operator[](DWORD id) const {
    // The entry is static because a reference to it is returned and must outlive the call.
    static const StateInfo unknown{nullptr, StateClass::Unknown, 0, nullptr};
    return id < N ? byId[id] : unknown;
  }
};

// These are defined after the arrays they copy, so that within this file the arrays are
// initialised first.
const Table<kRenderStateCount> g_render(kRenderStates);
const Table<kStageStateCount> g_stage(kStageStates);
const Table<kSamplerStateCount> g_sampler(kSamplerStates);

}  // namespace

const StateInfo& RenderStateInfo(DWORD state) { return g_render[state]; }
const StateInfo& StageStateInfo(DWORD type) { return g_stage[type]; }
const StateInfo& SamplerStateInfo(DWORD type) { return g_sampler[type]; }

// At stage 0 the result is modulate for colour, the first argument for alpha and coordinate set 0.
// At stage 3 both operations are disabled and the coordinate set is 3. Other types use the table,
// where an id out of range yields 0.
DWORD StageStateDefault(DWORD stage, DWORD type) {
  switch (type) {
    case D3DTSS_COLOROP:
      return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP:
      return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_TEXCOORDINDEX:
      return stage;
    default:
      return g_stage[type].def;
  }
}

// Depth testing starts enabled only when the device was given an automatic depth buffer; each
// other state takes its table default.
DWORD RenderStateDefault(DWORD state, bool autoDepthStencil) {
  if (state == D3DRS_ZENABLE) return autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  return g_render[state].def;
}

}  // namespace d3d9
