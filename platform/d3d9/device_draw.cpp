// Drawing: the one flush before each draw (targets, raster state, the generated program
// and its uniforms, textures and samplers) and the batching of user-pointer draws.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "device.h"
#include "plat.h"

namespace d3d9 {

// The comma expression logs first and then yields D3DERR_INVALIDCALL, so a check can log and fail
// in a single return statement.
#define FAIL(call, ...) (plat::LogFailure(call, __VA_ARGS__), D3DERR_INVALIDCALL)

namespace {

// The alpha flag asks for the factor of the alpha channel and matters only to
// D3DBLEND_SRCALPHASAT, whose alpha factor is 1. The "both" factors have no case here and would
// fall to GL_ONE, so BuildRaster replaces a "both" source factor before it calls.
GLenum BlendFactor(DWORD b, bool alpha) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    // On a target without alpha GL reads destination alpha as 1, as Direct3D does.
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return alpha ? GL_ONE : GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// SUBTRACT is source minus destination in both APIs and REVSUBTRACT the reverse, so the names map
// straight across. D3DBLENDOP_ADD takes the default.
GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum Compare(DWORD c) {
  // Indexed by the D3DCMP value, which runs from 1 (never) to 8 (always): D3DCMP_LESSEQUAL is 4
  // and gives GL_LEQUAL. Slot 0 only fills the place below the first value.
  static const GLenum kMap[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c <= 8 ? kMap[c] : GL_ALWAYS;
}

GLenum StencilOp(DWORD op) {
  // Indexed by the D3DSTENCILOP value, from 1 (keep) to 8. The saturating steps 4 and 5 are
  // GL_INCR and GL_DECR, which clamp, while the plain steps 7 and 8 are the wrapping forms.
  static const GLenum kMap[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR,
                                GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op <= 8 ? kMap[op] : GL_KEEP;
}

// D3DTADDRESS_WRAP has no case of its own and reaches GL_REPEAT through the default.
GLint Wrap(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// The default stands for the fan: CheckDraw has refused types outside the enumeration, and
// DrawBatch passes only the list types.
GLenum Mode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
  }
}

// A D3DCOLOR is 0xAARRGGBB and the output order is red, green, blue, alpha: 0x80FF0000 becomes 1,
// 0, 0, 0.502.
void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

// With row vectors the product applies a first and then b, so world times view is written
// Mul(world, view).
D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// The normal matrix for row vectors: the inverse transpose of the 3 x 3 part, stored so
// that GL's column-major reading gives the matrix that multiplies a column normal.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // A singular matrix has no inverse; the zero factor makes the result all zeros instead of
  // infinities. For a scale of 2 along x alone, det is 2 and the diagonal comes out as 0.5, 1, 1.
  float inv = std::fabs(det) > 1e-30f ? 1.0f / det : 0.0f;
  // Cofactor matrix divided by det is the inverse transpose (row-major).
  float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e,
                  -(a * f - c * d), a * e - b * d};
  for (int k = 0; k < 9; ++k) out[k] = cof[k] * inv;
}

// For indexed draws the same number counts indices. A strip or fan shares vertices, so 5 triangles
// take 7 vertices where a list takes 15.
UINT VertexCount(D3DPRIMITIVETYPE t, UINT prims) {
  switch (t) {
    case D3DPT_POINTLIST: return prims;
    case D3DPT_LINELIST: return prims * 2;
    case D3DPT_LINESTRIP: return prims + 1;
    case D3DPT_TRIANGLELIST: return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return prims + 2;
    default: return 0;
  }
}

// The limit also keeps the arithmetic in range: three vertices for each primitive come to
// 50331645, which fits both UINT and the signed counts GL takes.
constexpr UINT kMaxPrimitives = 0xFFFFFF;  // as GetDeviceCaps reports

// The values are those of Batch::cls, where 0 is kept for an empty batch. A strip or fan shares
// the class of its list because DrawPrimitiveUP expands it to list indices, so the two can lie in
// one batch.
int PrimitiveClass(D3DPRIMITIVETYPE t) {
  if (t == D3DPT_POINTLIST) return 1;
  if (t == D3DPT_LINELIST || t == D3DPT_LINESTRIP) return 2;
  return 3;
}

}  // namespace

// A render target must be set, as it is read without a test. The depth surface may be absent, and
// then the depth fields keep what TargetBinding starts with.
void Device::BindTargets() {
  TargetBinding t;
  t.colorTex = renderTarget_->colorTexture();
  t.colorLevel = renderTarget_->level();
  if (depthStencil_) {
    t.depthRb = depthStencil_->depthRenderbuffer();
    t.depthHasStencil = depthStencil_->format().stencil;
  }
  glc_.BindTargets(t);
}

// Only translates recorded state into r and makes no GL call; Prepare may still adjust the depth
// range before it hands r to the context.
void Device::BuildRaster(RasterState* r) const {
  r->blend = st_.rs[D3DRS_ALPHABLENDENABLE] != 0;
  // Local copies, because a "both" factor rewrites the pair for this draw while the recorded
  // states stay as they were set.
  DWORD src = st_.rs[D3DRS_SRCBLEND], dst = st_.rs[D3DRS_DESTBLEND];
  // The "both" factors set the destination factor too.
  if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
  r->srcRGB = BlendFactor(src, false);
  r->dstRGB = BlendFactor(dst, false);
  r->eqRGB = BlendEquation(st_.rs[D3DRS_BLENDOP]);
  // Without separate alpha blending the alpha channel takes the colour pair after the "both"
  // replacement, looked up again as alpha factors.
  if (st_.rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    r->srcA = BlendFactor(st_.rs[D3DRS_SRCBLENDALPHA], true);
    r->dstA = BlendFactor(st_.rs[D3DRS_DESTBLENDALPHA], true);
    r->eqA = BlendEquation(st_.rs[D3DRS_BLENDOPALPHA]);
  } else {
    r->srcA = BlendFactor(src, true);
    r->dstA = BlendFactor(dst, true);
    r->eqA = r->eqRGB;
  }
  r->blendColor = st_.rs[D3DRS_BLENDFACTOR];
  bool depth = depthStencil_ != nullptr;
  // Without a depth surface the test is off whatever D3DRS_ZENABLE says.
  r->depthTest = depth && st_.rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  // This needs no check for a depth surface, since GL writes no depth while the depth test is
  // disabled.
  r->depthWrite = st_.rs[D3DRS_ZWRITEENABLE] != 0;
  r->depthFunc = Compare(st_.rs[D3DRS_ZFUNC]);
  // Direct3D's front faces are clockwise on screen; with our top-down rows GL sees them
  // counter-clockwise, its own default front.
  DWORD cull = st_.rs[D3DRS_CULLMODE];
  // Culling D3DCULL_CW removes the front faces, hence GL_FRONT; D3DCULL_CCW removes the back
  // faces. With D3DCULL_NONE cullFace still gets GL_BACK, but cull is false.
  r->cull = cull != D3DCULL_NONE;
  r->cullFace = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
  // A depth surface alone is not enough: its format must have stencil bits too.
  bool stencil = depthStencil_ && depthStencil_->format().stencil;
  r->stencil = stencil && st_.rs[D3DRS_STENCILENABLE] != 0;
  r->stencilFunc = Compare(st_.rs[D3DRS_STENCILFUNC]);
  r->stencilRef = static_cast<GLint>(st_.rs[D3DRS_STENCILREF]);
  r->stencilMask = st_.rs[D3DRS_STENCILMASK];
  r->stencilWriteMask = st_.rs[D3DRS_STENCILWRITEMASK];
  r->stencilFail = StencilOp(st_.rs[D3DRS_STENCILFAIL]);
  r->stencilZFail = StencilOp(st_.rs[D3DRS_STENCILZFAIL]);
  r->stencilPass = StencilOp(st_.rs[D3DRS_STENCILPASS]);
  // The low four bits are red, green, blue and alpha in that order, so 0x7 writes colour and
  // leaves alpha alone.
  r->colorMask = static_cast<uint8_t>(st_.rs[D3DRS_COLORWRITEENABLE] & 0xF);
  DWORD fill = st_.rs[D3DRS_FILLMODE];
  r->polygonMode = fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  r->dither = st_.rs[D3DRS_DITHERENABLE] != 0;
  // No flip of y is needed here, as the rows are already stored top-down.
  r->vpX = static_cast<int32_t>(st_.viewport.X);
  r->vpY = static_cast<int32_t>(st_.viewport.Y);
  r->vpW = static_cast<int32_t>(st_.viewport.Width);
  r->vpH = static_cast<int32_t>(st_.viewport.Height);
  r->minZ = st_.viewport.MinZ;
  r->maxZ = st_.viewport.MaxZ;
}

// The key holds what selects a generated program; values that merely feed it go through
// UploadUniforms. State that cannot affect this draw is left at zero, so draws differing only in
// such state share a program.
void Device::BuildKey(FfKey* k, D3DPRIMITIVETYPE type, const FvfLayout& l) const {
  // Clears any padding along with the fields, so that keys built from equal state have equal
  // bytes.
  memset(k, 0, sizeof *k);
  k->rhw = l.rhw;
  k->normal = l.normal;
  k->diffuse = l.diffuse;
  k->specular = l.specular;
  k->psize = l.psize;
  k->texCount = static_cast<uint8_t>(l.texCount);
  // Vertices with rhw arrive already transformed and lit, so D3DRS_LIGHTING does not count for
  // them. The material sources and the light count below then stay zero.
  k->lighting = !l.rhw && st_.rs[D3DRS_LIGHTING] != 0;
  if (k->lighting) {
    // Each enabled flag adds 0 or 1, so a light that is set but switched off leaves no trace in
    // the key.
    for (auto& [i, slot] : lights_) k->lightCount += slot.enabled;
    k->normalize = st_.rs[D3DRS_NORMALIZENORMALS] != 0;
    k->localViewer = st_.rs[D3DRS_LOCALVIEWER] != 0;
    k->colorVertex = st_.rs[D3DRS_COLORVERTEX] != 0;
    k->diffuseSource = static_cast<uint8_t>(st_.rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    k->ambientSource = static_cast<uint8_t>(st_.rs[D3DRS_AMBIENTMATERIALSOURCE]);
    k->specularSource = static_cast<uint8_t>(st_.rs[D3DRS_SPECULARMATERIALSOURCE]);
    k->emissiveSource = static_cast<uint8_t>(st_.rs[D3DRS_EMISSIVEMATERIALSOURCE]);
  }
  k->specularEnable = st_.rs[D3DRS_SPECULARENABLE] != 0;
  // With fog enabled but both modes D3DFOG_NONE, vertices without rhw keep fogMode 0, while rhw
  // vertices are given linear vertex fog.
  if (st_.rs[D3DRS_FOGENABLE]) {
    DWORD table = st_.rs[D3DRS_FOGTABLEMODE], vertex = st_.rs[D3DRS_FOGVERTEXMODE];
    // Table (per-pixel) fog wins over vertex fog; range fog applies to vertex fog only.
    if (table != D3DFOG_NONE) {
      k->fogMode = static_cast<uint8_t>(table);
      k->fogTable = 1;
    } else if (vertex != D3DFOG_NONE || l.rhw) {
      k->fogMode = static_cast<uint8_t>(vertex != D3DFOG_NONE ? vertex : D3DFOG_LINEAR);
      k->rangeFog = st_.rs[D3DRS_RANGEFOGENABLE] != 0;
    }
  }
  // Point scaling and sprites enter the key only for point lists, so toggling them costs triangles
  // and lines no extra program.
  k->points = type == D3DPT_POINTLIST;
  if (k->points) {
    k->pointScale = st_.rs[D3DRS_POINTSCALEENABLE] != 0;
    k->pointSprite = st_.rs[D3DRS_POINTSPRITEENABLE] != 0;
  }
  k->flat = st_.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  // Zero means no alpha test: the D3DCMP values start at 1, so it cannot be mistaken for a
  // comparison.
  if (st_.rs[D3DRS_ALPHATESTENABLE]) k->alphaFunc = static_cast<uint8_t>(st_.rs[D3DRS_ALPHAFUNC]);
  for (DWORD s = 0; s < kMaxStages; ++s) {
    const DWORD* t = st_.tss[s];
    // The first disabled stage ends the cascade, so later stages are ignored even if they still
    // hold an operation or a texture.
    if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    FfStage& st = k->stages[s];
    st.colorOp = static_cast<uint8_t>(t[D3DTSS_COLOROP]);
    st.colorArg[0] = static_cast<uint8_t>(t[D3DTSS_COLORARG0]);
    st.colorArg[1] = static_cast<uint8_t>(t[D3DTSS_COLORARG1]);
    st.colorArg[2] = static_cast<uint8_t>(t[D3DTSS_COLORARG2]);
    st.alphaOp = static_cast<uint8_t>(t[D3DTSS_ALPHAOP]);
    st.alphaArg[0] = static_cast<uint8_t>(t[D3DTSS_ALPHAARG0]);
    st.alphaArg[1] = static_cast<uint8_t>(t[D3DTSS_ALPHAARG1]);
    st.alphaArg[2] = static_cast<uint8_t>(t[D3DTSS_ALPHAARG2]);
    st.resultTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
    // The order of the cases matters: a missing texture wins over point sprites, and a sprite
    // replaces the stage's own coordinate index with the marker 0xFF.
    if (!st_.textures[s])
      st.texCoord = 0xFE;  // no texture: the stage passes the current colour through
    else if (k->pointSprite)
      st.texCoord = 0xFF;
    else
      st.texCoord = static_cast<uint8_t>(t[D3DTSS_TEXCOORDINDEX]);
    // One past the last active stage: with stages 0 and 1 active and stage 2 disabled it ends at
    // 2. Prepare binds textures and samplers for just these stages.
    k->stageCount = static_cast<uint8_t>(s + 1);
  }
}

// The gl.Uniform calls write to the program in use, so Prepare calls this only after UseProgram
// has succeeded.
void Device::UploadUniforms(Program& p) {
  const GLint* loc = p.loc;
  // Each value is sent only when the program reads it and it changed since it was last
  // sent to this program: most draws change only a matrix or a material.
  D3DMATRIX wv = Mul(st_.world, st_.view);
  D3DMATRIX wvp = Mul(wv, st_.proj);
  // Row-vector matrices read column-major are the transposes GL multiplies column vectors by.
  if (p.Changed(kUWvp, &wvp, sizeof wvp)) gl.UniformMatrix4fv(loc[kUWvp], 1, GL_FALSE, &wvp.m[0][0]);
  if (p.Changed(kUWv, &wv, sizeof wv)) gl.UniformMatrix4fv(loc[kUWv], 1, GL_FALSE, &wv.m[0][0]);
  // GL reports a uniform the program does not have as -1, so the matrix inverse is computed only
  // for programs that read it.
  if (loc[kUNormal] >= 0) {
    float nrm[9];
    NormalMatrix(wv, nrm);
    if (p.Changed(kUNormal, nrm, sizeof nrm)) gl.UniformMatrix3fv(loc[kUNormal], 1, GL_FALSE, nrm);
  }
  float vp[4] = {float(st_.viewport.X), float(st_.viewport.Y), float(st_.viewport.Width), float(st_.viewport.Height)};
  if (p.Changed(kUViewport, vp, sizeof vp)) gl.Uniform4fv(loc[kUViewport], 1, vp);
  // Half a pixel in clip units: the viewport spans 2 units, so a pixel is 2 / width and half of it
  // 1 / width, or 0.0015625 at a width of 640.
  float half[2] = {1.0f / st_.viewport.Width, 1.0f / st_.viewport.Height};
  if (p.Changed(kUHalfPixel, half, sizeof half)) gl.Uniform2fv(loc[kUHalfPixel], 1, half);
  float c[4];
  ColorToFloats(st_.rs[D3DRS_AMBIENT], c);
  if (p.Changed(kUAmbient, c, sizeof c)) gl.Uniform4fv(loc[kUAmbient], 1, c);
  const D3DMATERIAL9& m = st_.material;
  // The 16 bytes are the four floats of a D3DCOLORVALUE, which lie in a row from r, so the address
  // of r passes the whole colour.
  if (p.Changed(kUMatDiffuse, &m.Diffuse, 16)) gl.Uniform4fv(loc[kUMatDiffuse], 1, &m.Diffuse.r);
  if (p.Changed(kUMatAmbient, &m.Ambient, 16)) gl.Uniform4fv(loc[kUMatAmbient], 1, &m.Ambient.r);
  if (p.Changed(kUMatSpecular, &m.Specular, 16)) gl.Uniform4fv(loc[kUMatSpecular], 1, &m.Specular.r);
  if (p.Changed(kUMatEmissive, &m.Emissive, 16)) gl.Uniform4fv(loc[kUMatEmissive], 1, &m.Emissive.r);
  if (p.Changed(kUPower, &m.Power, 4)) gl.Uniform1f(loc[kUPower], m.Power);
  if (loc[kULightDir] >= 0 || loc[kULightDiffuse] >= 0 || loc[kULightSpecular] >= 0 || loc[kULightAmbient] >= 0) {
    // Zero-filled because Changed is given the whole arrays though only n entries are sent: slots
    // without a light must hold the same bytes from call to call.
    float dir[8][3] = {}, ld[8][4] = {}, ls[8][4] = {}, la[8][4] = {};
    int n = 0;
    // The map runs in index order and enabled lights are packed without gaps: if only lights 2 and
    // 5 are on, they become entries 0 and 1.
    for (auto& [index, slot] : lights_) {
      if (!slot.enabled) continue;
      const D3DLIGHT9& l = slot.light;
      // To the light, in view space: -(direction x view).
      float x = l.Direction.x, y = l.Direction.y, z = l.Direction.z;
      // Only the 3 x 3 part of the view matrix is used, since a direction must not take on the
      // translation.
      float vx = x * st_.view._11 + y * st_.view._21 + z * st_.view._31;
      float vy = x * st_.view._12 + y * st_.view._22 + z * st_.view._32;
      float vz = x * st_.view._13 + y * st_.view._23 + z * st_.view._33;
      float len = std::sqrt(vx * vx + vy * vy + vz * vz);
      // A zero direction stays zero instead of being divided into NaNs.
      if (len > 0) vx /= len, vy /= len, vz /= len;
      dir[n][0] = -vx, dir[n][1] = -vy, dir[n][2] = -vz;
      memcpy(ld[n], &l.Diffuse, 16);
      memcpy(ls[n], &l.Specular, 16);
      memcpy(la[n], &l.Ambient, 16);
      // The arrays hold eight lights; further enabled ones are left out.
      if (++n == 8) break;
    }
    if (n) {
      if (p.Changed(kULightDir, dir, sizeof dir)) gl.Uniform3fv(loc[kULightDir], n, &dir[0][0]);
      if (p.Changed(kULightDiffuse, ld, sizeof ld)) gl.Uniform4fv(loc[kULightDiffuse], n, &ld[0][0]);
      if (p.Changed(kULightSpecular, ls, sizeof ls)) gl.Uniform4fv(loc[kULightSpecular], n, &ls[0][0]);
      if (p.Changed(kULightAmbient, la, sizeof la)) gl.Uniform4fv(loc[kULightAmbient], n, &la[0][0]);
    }
  }
  // Float-valued render states are recorded as the bits of the float in a DWORD (1.0 is
  // 0x3F800000), so they are reinterpreted, not converted. The last component only fills the
  // vector.
  float fog[4] = {AsFloat(st_.rs[D3DRS_FOGSTART]), AsFloat(st_.rs[D3DRS_FOGEND]), AsFloat(st_.rs[D3DRS_FOGDENSITY]), 0};
  if (p.Changed(kUFog, fog, sizeof fog)) gl.Uniform4fv(loc[kUFog], 1, fog);
  ColorToFloats(st_.rs[D3DRS_FOGCOLOR], c);
  // Twelve bytes, as the program takes the fog colour without alpha; a change of alpha alone sends
  // nothing.
  if (p.Changed(kUFogColor, c, 12)) gl.Uniform3fv(loc[kUFogColor], 1, c);
  float point[4] = {AsFloat(st_.rs[D3DRS_POINTSIZE]), AsFloat(st_.rs[D3DRS_POINTSIZE_MIN]),
                    std::min(AsFloat(st_.rs[D3DRS_POINTSIZE_MAX]), 256.0f), 0};
  if (p.Changed(kUPoint, point, sizeof point)) gl.Uniform4fv(loc[kUPoint], 1, point);
  float scale[3] = {AsFloat(st_.rs[D3DRS_POINTSCALE_A]), AsFloat(st_.rs[D3DRS_POINTSCALE_B]),
                    AsFloat(st_.rs[D3DRS_POINTSCALE_C])};
  if (p.Changed(kUPointScale, scale, sizeof scale)) gl.Uniform3fv(loc[kUPointScale], 1, scale);
  ColorToFloats(st_.rs[D3DRS_TEXTUREFACTOR], c);
  if (p.Changed(kUTFactor, c, sizeof c)) gl.Uniform4fv(loc[kUTFactor], 1, c);
  // Only the low byte counts, and it is sent on the 0 to 255 scale, not divided down to 0 to 1
  // like the colours.
  float ref = float(st_.rs[D3DRS_ALPHAREF] & 0xFF);
  if (p.Changed(kUAlphaRef, &ref, sizeof ref)) gl.Uniform1f(loc[kUAlphaRef], ref);
}

// The type and layout are parameters because a pending batch is drawn with its own, which may
// differ from the device's current ones. On failure nothing may be drawn: the targets and raster
// state are already applied, but there is no program.
HRESULT Device::Prepare(D3DPRIMITIVETYPE type, const FvfLayout& layout) {
  BindTargets();
  RasterState r;
  BuildRaster(&r);
  if (layout.rhw) r.minZ = 0.0f, r.maxZ = 1.0f;  // pre-transformed z is the depth itself
  glc_.Apply(r);
  FfKey key;
  BuildKey(&key, type, layout);
  Program* p = glc_.UseProgram(key);
  if (!p) return D3DERR_DRIVERINTERNALERROR;
  // Equal serials mean this program already holds the current values and the whole upload is
  // skipped. A program last filled at serial 7 is filled again when the device has reached 9, then
  // stamped 9. Code that changes st_ must therefore raise the serial.
  if (p->uniformSerial != uniformSerial_) {
    UploadUniforms(*p);
    p->uniformSerial = uniformSerial_;
  }
  for (uint32_t s = 0; s < key.stageCount; ++s) {
    Texture* t = st_.textures[s];
    // An active stage may have no texture; its key tells the program so, and nothing needs
    // binding.
    if (!t) continue;
    glc_.BindTexture(s, t->glTexture());
    const DWORD* ss = st_.ss[s];
    SamplerDesc d;
    d.wrapS = Wrap(ss[D3DSAMP_ADDRESSU]);
    d.wrapT = Wrap(ss[D3DSAMP_ADDRESSV]);
    bool linear = ss[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR;
    // GL folds the minification and mip filters into one value: linear with point mips gives
    // GL_LINEAR_MIPMAP_NEAREST. A texture with one level takes the plain filters, whatever the mip
    // filter says.
    DWORD mip = ss[D3DSAMP_MIPFILTER];
    if (mip == D3DTEXF_NONE || t->GetLevelCount() == 1)
      d.minFilter = linear ? GL_LINEAR : GL_NEAREST;
    else if (mip == D3DTEXF_POINT)
      d.minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
      d.minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    d.magFilter = ss[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    d.lodBias = AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]);
    // Both values name the most detailed level allowed, with 0 the largest, so the greater one is
    // the stricter: 1 from the sampler and 2 from the texture give 2.
    d.minLod = float(std::max(ss[D3DSAMP_MAXMIPLEVEL], t->GetLOD()));
    d.border = ss[D3DSAMP_BORDERCOLOR];
    glc_.SetSampler(s, d);
  }
  return D3D_OK;
}

// The checks shared by the four draw calls. The result is written only on success, and the pending
// batch is not touched, so a refused call leaves it as it was.
HRESULT Device::CheckDraw(const char* call, D3DPRIMITIVETYPE type, UINT count, UINT* vertices) {
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
    return FAIL(call, "primitive type %u does not exist", static_cast<unsigned>(type));
  if (!inScene_) return FAIL(call, "drawing outside BeginScene and EndScene");
  if (!layout_.valid) return FAIL(call, "no vertex format set (SetFVF)");
  // Refusing zero also means callers have at least one vertex, so their start + n - 1 does not
  // step below start.
  if (count == 0) return FAIL(call, "no primitives");
  if (count > kMaxPrimitives) return FAIL(call, "%u primitives (at most %u)", count, kMaxPrimitives);
  *vertices = VertexCount(type, count);
  return D3D_OK;
}

// Has no effect on an empty batch. Whatever draws directly must call this first, or the batched
// primitives would come out after it.
void Device::FlushBatch() {
  if (batch_.cls == 0) return;
  // The batch is drawn with the state its draws were issued with.
  if (memcmp(&batch_.state, &st_, sizeof st_) != 0) {
    Recorded now = st_;
    st_ = batch_.state;
    // st_ now holds other values, so the serial must move or Prepare would take a program's
    // uniforms as current. It moves again once the state is put back, for the same reason.
    ++uniformSerial_;
    DrawBatch();
    st_ = now;
    ++uniformSerial_;
  } else {
    DrawBatch();
  }
  // Releases the hold taken when the batch began, and only after the draw that used the textures.
  for (Texture* t : batch_.state.textures)
    if (t) t->Unbind();
  // Class 0 marks the batch empty; its old state copy is not read again before a new batch
  // overwrites it. Clearing the vectors keeps their capacity for the next batch.
  batch_.cls = 0;
  batch_.world = false;
  batch_.vertices.clear();
  batch_.indices.clear();
  batch_.vertexCount = 0;
  // With the batch gone, there is no longer a copy the current state is known to match.
  touched_ = true;
}

namespace {

// With this last column a row vector's w stays 1, so the moved x, y and z carry the whole
// transform and no divide is lost.
bool Affine(const D3DMATRIX& m) { return m._14 == 0.0f && m._24 == 0.0f && m._34 == 0.0f && m._44 == 1.0f; }

D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// The comparison is exact: a nearly identity matrix is simply applied, so a false answer costs
// time, not correctness.
bool IsIdentity(const D3DMATRIX& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// Positions (x, y, z) at offset of n vertices, times an affine row-vector matrix.
void MoveToWorld(uint8_t* bytes, uint32_t n, uint32_t stride, uint32_t offset, const D3DMATRIX& m) {
  for (uint32_t i = 0; i < n; ++i) {
    float p[3];
    // The product is taken in size_t so that a large batch does not overflow 32 bits.
    uint8_t* at = bytes + size_t(i) * stride + offset;
    // Copied through memcpy because a position in the byte buffer need not be aligned for floats.
    // All three inputs are read before the result overwrites them in place.
    memcpy(p, at, sizeof p);
    float q[3] = {p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41,
                  p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42,
                  p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43};
    memcpy(at, q, sizeof q);
  }
}

}  // namespace

bool Device::JoinsBatch(bool* bake) const {
  *bake = false;
  // With nothing touched, the decision for the previous draw still holds. In a world-space batch
  // the new vertices are moved even though bake stays false, since AppendVertices goes by
  // batch_.world.
  if (!touched_) return true;
  // Everything but the world matrix must match.
  const size_t before = offsetof(Recorded, world), after = offsetof(Recorded, view);
  const uint8_t* a = reinterpret_cast<const uint8_t*>(&st_);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&batch_.state);
  // Two ranges leave out just the world matrix, which lies between them. The second runs to the
  // end of the struct, so a different texture pointer breaks the batch too.
  if (memcmp(a, b, before) != 0 || memcmp(a + after, b + after, sizeof(Recorded) - after) != 0) return false;
  // For a batch already in world space the copy is the identity, so this matches only an identity
  // world matrix, whose vertices need no move.
  if (memcmp(&st_.world, &batch_.state.world, sizeof st_.world) == 0) return true;
  // Unlit, untransformed positions under affine world matrices: the world transform is
  // done here, and the batch draws in world space. Fog, point sizes and everything else
  // read positions after the view matrix, which stays the same.
  const FvfLayout& l = batch_.layout;
  // Lighting rules this out because only positions are moved, not normals; rhw positions do not go
  // through the world matrix at all.
  if (l.rhw || l.posSize != 3 || st_.rs[D3DRS_LIGHTING] != 0) return false;
  // Both matrices are checked because the vertices already in the batch may have to be moved as
  // well as the new ones.
  if (!Affine(st_.world) || !Affine(batch_.state.world)) return false;
  *bake = true;
  return true;
}

// The stride must be the batch's own, and vertexCount must still be the count before this draw;
// the caller raises it afterwards. Say 4 vertices were batched under a shift of 10 and the next
// draw shifts by 20: the 4 are moved by 10, the world becomes the identity, and the new ones are
// moved by 20.
void Device::AppendVertices(const uint8_t* bytes, uint32_t n, uint32_t stride, bool bake) {
  if (bake && !batch_.world) {
    // The batch moves into world space: its vertices so far take its own world matrix.
    MoveToWorld(batch_.vertices.data(), batch_.vertexCount, stride, batch_.layout.posOffset,
                batch_.state.world);
    // Must follow the move above, which still reads the old matrix. From here on the program adds
    // only view and projection.
    batch_.state.world = IdentityMatrix();
    batch_.world = true;
  }
  // Marks where the new vertices start, so that the earlier ones, already in world space, are not
  // moved twice.
  size_t at = batch_.vertices.size();
  batch_.vertices.insert(batch_.vertices.end(), bytes, bytes + size_t(n) * stride);
  if (batch_.world && !IsIdentity(st_.world))
    MoveToWorld(batch_.vertices.data() + at, n, stride, batch_.layout.posOffset, st_.world);
}

// Draws without emptying the batch, which FlushBatch does. The indices were expanded on entry, so
// only list types occur here.
void Device::DrawBatch() {
  D3DPRIMITIVETYPE type = batch_.cls == 1 ? D3DPT_POINTLIST
                          : batch_.cls == 2 ? D3DPT_LINELIST
                                            : D3DPT_TRIANGLELIST;
  if (Prepare(type, batch_.layout) != D3D_OK) return;
  size_t at = glc_.StreamVertices(batch_.vertices.data(), batch_.vertices.size(), batch_.stride);
  // The batch's indices count from 0, so the vertex at which its data begins in the stream buffer
  // is passed to the draw as the base vertex.
  GLint first = glc_.SetVertexInput(glc_.streamVertexBuffer(), at, batch_.stride, batch_.layout);
  size_t ix = glc_.StreamIndices(batch_.indices.data(), batch_.indices.size() * 4);
  gl.DrawElementsBaseVertex(Mode(type), static_cast<GLsizei>(batch_.indices.size()), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(ix), first);
}

// Issues no draw of its own: the vertices are copied into the batch, so the caller may reuse its
// memory at once, and they are drawn by a later FlushBatch.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  const char* call = "DrawPrimitiveUP";
  UINT n = 0;
  if (HRESULT hr = CheckDraw(call, type, count, &n); hr != D3D_OK) return hr;
  if (!data) return FAIL(call, "null vertex data");
  // A larger stride is allowed; the extra bytes are copied along with each vertex.
  if (stride < layout_.size)
    return FAIL(call, "stride %u is less than the %u bytes of FVF 0x%x", stride, layout_.size, fvf_);
  int cls = PrimitiveClass(type);
  bool bake = false;
  // JoinsBatch comes last because it compares the most and assumes a batch of matching layout. The
  // limit is 1048576 vertices in total, yet a single larger draw is still accepted, as the first
  // of an empty batch.
  if (batch_.cls != 0 && (batch_.cls != cls || batch_.fvf != fvf_ || batch_.stride != stride ||
                          batch_.vertexCount + n > (1u << 20) || !JoinsBatch(&bake)))
    FlushBatch();
  if (batch_.cls == 0) {
    bake = false;
    // A new batch starts with vertices as given and their world matrix in the state copy. It moves
    // to world space only if a later draw brings a different world matrix.
    batch_.cls = cls;
    batch_.fvf = fvf_;
    batch_.stride = stride;
    batch_.layout = layout_;
    batch_.state = st_;
    // The state copy holds bare pointers, so each texture is bound for as long as the batch may
    // need it; FlushBatch undoes each of these.
    for (Texture* t : batch_.state.textures)
      if (t) t->Bind();
  }
  // The state is the batch's (the world matrix aside in world space): the next draw need
  // not compare unless a setter changes a value.
  touched_ = false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Taken before the count grows: this draw's indices start after the vertices already batched.
  uint32_t base = batch_.vertexCount;
  AppendVertices(bytes, n, stride, bake);
  batch_.vertexCount += n;
  std::vector<uint32_t>& ix = batch_.indices;
  switch (type) {
    case D3DPT_POINTLIST:
    case D3DPT_LINELIST:
    case D3DPT_TRIANGLELIST:
      for (uint32_t i = 0; i < n; ++i) ix.push_back(base + i);
      break;
    case D3DPT_LINESTRIP:
      // Three lines from four vertices become the pairs 0 1, 1 2, 2 3.
      for (uint32_t i = 0; i < count; ++i) ix.insert(ix.end(), {base + i, base + i + 1});
      break;
    case D3DPT_TRIANGLESTRIP:
      // Odd triangles turn round to keep the strip's winding; each triangle still starts
      // with the vertex that gives its flat colour (vertex i, as Direct3D and GL take it).
      for (uint32_t i = 0; i < count; ++i) {
        // A strip of three triangles becomes 0 1 2, 1 3 2, 2 3 4.
        if (i & 1)
          ix.insert(ix.end(), {base + i, base + i + 2, base + i + 1});
        else
          ix.insert(ix.end(), {base + i, base + i + 1, base + i + 2});
      }
      break;
    default:  // fan: triangle i takes its flat colour from vertex i + 1, not the centre
      // Two triangles become 1 2 0 and 2 3 0; rotating the centre to the end leaves the winding
      // unchanged.
      for (uint32_t i = 0; i < count; ++i) ix.insert(ix.end(), {base + i + 1, base + i + 2, base});
      break;
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  const char* call = "DrawPrimitive";
  UINT n = 0;
  if (HRESULT hr = CheckDraw(call, type, count, &n); hr != D3D_OK) return hr;
  if (!stream_) return FAIL(call, "no vertex buffer on stream 0");
  UINT stride = streamStride_;
  if (stride < layout_.size) return FAIL(call, "stride %u is less than the %u bytes of the FVF", stride, layout_.size);
  // The last vertex needs only the layout's bytes, not a full stride: start 2, 3 vertices, stride
  // 24 and size 20 from offset 0 end at 4 * 24 + 20 = 116. The 64-bit arithmetic keeps large
  // arguments from wrapping past the check.
  uint64_t end = uint64_t(streamOffset_) + (uint64_t(start) + n - 1) * stride + layout_.size;
  if (end > stream_->length()) return FAIL(call, "vertices %u to %u run past the vertex buffer", start, start + n - 1);
  // Comes after the checks, so a refused call does not end the batch, and before Prepare, because
  // drawing the batch applies its own GL state.
  FlushBatch();
  if (HRESULT hr = Prepare(type, layout_); hr != D3D_OK) return hr;
  GLint first = glc_.SetVertexInput(stream_->glBuffer(), streamOffset_, stride, layout_);
  gl.DrawArrays(Mode(type), first + static_cast<GLint>(start), static_cast<GLsizei>(n));
  return D3D_OK;
}

// The minIndex and numVertices hints are not used; the range is checked against the indices
// themselves.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT count) {
  const char* call = "DrawIndexedPrimitive";
  UINT n = 0;
  if (HRESULT hr = CheckDraw(call, type, count, &n); hr != D3D_OK) return hr;
  if (!stream_) return FAIL(call, "no vertex buffer on stream 0");
  if (!indices_) return FAIL(call, "no index buffer (SetIndices)");
  UINT isize = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
  if ((uint64_t(startIndex) + n) * isize > indices_->length())
    return FAIL(call, "indices %u to %u run past the index buffer", startIndex, startIndex + n - 1);
  if (streamStride_ < layout_.size) return FAIL(call, "stride %u is less than the FVF's %u bytes", streamStride_, layout_.size);
  // An index may be 0, so the stream offset must cover the whole step back: base vertex -3 with a
  // stride of 32 needs an offset of at least 96.
  if (baseVertex < 0 && streamOffset_ < uint64_t(-int64_t(baseVertex)) * streamStride_)
    return FAIL(call, "base vertex %d lies before the vertex buffer", baseVertex);
  // Every vertex the indices reach must lie in the vertex buffer: GL would read past it.
  // The buffer's block maxima bound the indices from above; only when that bound fails are
  // the indices themselves read.
  auto fits = [&](uint32_t hi) {
    // A negative sum wraps when cast to unsigned, but adding the offset brings it back in range,
    // because the check above made the offset large enough.
    int64_t last = int64_t(baseVertex) + hi;
    return uint64_t(streamOffset_) + uint64_t(last) * streamStride_ + layout_.size <= stream_->length();
  };
  // The quick bound may be higher than the largest index in the range, so failing it proves
  // nothing yet; the loop then finds the true maximum and decides.
  if (!fits(indices_->MaxIndex(startIndex, n))) {
    uint32_t hi = 0;
    const uint8_t* ip = indices_->bytes() + size_t(startIndex) * isize;
    for (UINT i = 0; i < n; ++i) {
      uint32_t v = isize == 4 ? reinterpret_cast<const uint32_t*>(ip)[i] : reinterpret_cast<const uint16_t*>(ip)[i];
      hi = std::max(hi, v);
    }
    if (!fits(hi)) return FAIL(call, "index %u (base vertex %d) reaches past the vertex buffer", hi, baseVertex);
  }
  FlushBatch();
  if (HRESULT hr = Prepare(type, layout_); hr != D3D_OK) return hr;
  GLint first = glc_.SetVertexInput(stream_->glBuffer(), streamOffset_, streamStride_, layout_);
  glc_.BindIndexBuffer(indices_->glBuffer());
  // With an index buffer bound, GL reads the pointer argument as a byte offset: start index 6 with
  // 16-bit indices is 12.
  gl.DrawElementsBaseVertex(Mode(type), static_cast<GLsizei>(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(uintptr_t(startIndex) * isize), first + baseVertex);
  return D3D_OK;
}

// These draws are not batched: the data is streamed and drawn at once, after whatever was pending.
HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride) {
  const char* call = "DrawIndexedPrimitiveUP";
  UINT n = 0;
  if (HRESULT hr = CheckDraw(call, type, count, &n); hr != D3D_OK) return hr;
  if (!indexData || !data) return FAIL(call, "null index or vertex data");
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)
    return FAIL(call, "index format %s", FormatName(indexFormat));
  if (stride < layout_.size) return FAIL(call, "stride %u is less than the FVF's %u bytes", stride, layout_.size);
  if (numVertices == 0) return FAIL(call, "no vertices");
  UINT isize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  // Every index must lie inside the vertices given.
  uint64_t limit = uint64_t(minIndex) + numVertices;
  // For minIndex 10 and 5 vertices the indices 10 to 14 pass. The limit is 64-bit, so the sum
  // cannot wrap and let an index through.
  for (UINT i = 0; i < n; ++i) {
    uint32_t v = isize == 4 ? static_cast<const uint32_t*>(indexData)[i] : static_cast<const uint16_t*>(indexData)[i];
    if (v < minIndex || v >= limit) return FAIL(call, "index %u is outside vertices %u to %llu", v, minIndex,
                                                static_cast<unsigned long long>(limit - 1));
  }
  FlushBatch();
  if (HRESULT hr = Prepare(type, layout_); hr != D3D_OK) return hr;
  // Uploads from vertex 0, not from minIndex, so the indices can be used as given. The caller's
  // data must therefore be readable for minIndex + numVertices vertices.
  size_t at = glc_.StreamVertices(data, size_t(limit) * stride, stride);
  GLint first = glc_.SetVertexInput(glc_.streamVertexBuffer(), at, stride, layout_);
  size_t ix = glc_.StreamIndices(indexData, size_t(n) * isize);
  gl.DrawElementsBaseVertex(Mode(type), static_cast<GLsizei>(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(ix), first);
  return D3D_OK;
}

}  // namespace d3d9
