/*
 * Translates fixed-function Direct3D 9 state into GLSL 3.30 source and decodes FVF codes into
 * vertex layouts. Both shader generators build their text from an FfKey: choices in the key become
 * program structure, while matrices, colours, light values and the fog range stay uniforms. A
 * program's two halves must come from the same key, because the varyings, their flat qualifiers
 * and the meaning of v_fog depend on it. In the fragment half a running colour passes through the
 * texture stages, then through specular, alpha test and fog. No state is kept between calls.
 */
#include "ffp.h"

#include <cstdarg>
#include <cstdio>

namespace d3d9 {

// Returns null on success, otherwise the reason. The layout is built in a local and copied at the
// end, so *out is untouched on failure. Example: XYZ, NORMAL, DIFFUSE and one texture set give the
// normal at 12, diffuse at 24, texture coordinates at 28 and a size of 36 bytes.
const char* DecodeFvf(DWORD fvf, FvfLayout* out) {
  FvfLayout l;
  // The position bits form one value rather than independent flags, so they are masked and
  // compared whole.
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  uint32_t off = 0;
  if (pos == D3DFVF_XYZ) {
    l.posSize = 3;
  } else if (pos == D3DFVF_XYZRHW) {
    l.posSize = 4;
    l.rhw = true;
  } else if (pos == 0) {
    return "an FVF without a position";
  } else {
    return "blend weights and XYZW positions are not supported";
  }
  // From here the order of the tests is the memory order that Direct3D prescribes for FVF
  // vertices. Each component present takes the current offset and advances it, so moving a block
  // would shift everything after it.
  off = l.posSize * 4;
  if (fvf & D3DFVF_NORMAL) {
    if (l.rhw) return "a normal with pre-transformed positions";
    l.normal = true;
    l.normalOffset = off;
    off += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    l.psize = true;
    l.psizeOffset = off;
    off += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = true;
    l.diffuseOffset = off;
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = true;
    l.specularOffset = off;
    off += 4;
  }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and could say up to 15.
  if (l.texCount > 8) return "more than 8 texture coordinate sets";
  // The upper 16 bits hold a two-bit size code per coordinate set, and code 0 means two floats.
  // Any set bit therefore breaks the fixed 8-byte step of the loop below.
  if (fvf >> 16) return "texture coordinate sets of other than 2 floats";
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR))
    return "reserved or blend-weight FVF bits";
  for (uint32_t i = 0; i < l.texCount; ++i) {
    l.texOffset[i] = off;
    off += 8;
  }
  l.size = off;
  l.fvf = fvf;
  l.valid = true;
  *out = l;
  return nullptr;
}

// The table is indexed by the enumerator, so its order must follow Uniform. An enumerator added
// without a name would leave a null pointer at the end.
const char* UniformName(Uniform u) {
  static const char* const names[kUniformCount] = {
      "u_wvp", "u_wv", "u_nrm", "u_vp", "u_half", "u_ambient", "u_matD", "u_matA",
      "u_matS", "u_matE", "u_power", "u_ldir", "u_ld", "u_ls", "u_la", "u_fog",
      "u_fogColor", "u_point", "u_pscale", "u_tfactor", "u_alphaRef"};
  return names[u];
}

namespace {

// The attribute lets the compiler check the arguments against the format, which is parameter 2,
// with the values starting at 3.
void Add(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// One call appends at most 511 characters and anything longer is cut without notice, so long fixed
// text is added with += instead.
void Add(std::string& s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  s += buf;
}

// A material colour from its source: the vertex colour it names when there is one.
std::string MaterialColor(const FfKey& k, uint8_t source, const char* material) {
  // A source naming a colour the vertex does not carry falls back to the material, which also
  // keeps the shader from reading an attribute without data.
  if (k.colorVertex) {
    if (source == D3DMCS_COLOR1 && k.diffuse) return "a_diffuse";
    if (source == D3DMCS_COLOR2 && k.specular) return "a_specular";
  }
  return material;
}

// The fog factor of distance d by the key's mode (1: no fog, 0: all fog).
std::string FogFactor(const FfKey& k, const char* d) {
  char buf[256];
  switch (k.fogMode) {
    // u_fog.x is the start and u_fog.y the end. With 10 and 50, a distance of 20 gives (50 - 20) /
    // 40 = 0.75. When start and end coincide, the tiny divisor avoids a division by zero and the
    // clamp turns the result into a hard step at that distance.
    case D3DFOG_LINEAR:
      snprintf(buf, sizeof buf,
               "clamp((u_fog.y - (%s)) / (abs(u_fog.y - u_fog.x) > 1e-20 ? (u_fog.y - u_fog.x) : 1e-20), 0.0, 1.0)", d);
      break;
    case D3DFOG_EXP:
      snprintf(buf, sizeof buf, "clamp(exp(-(%s) * u_fog.z), 0.0, 1.0)", d);
      break;
    // No fog does not arrive here, since both generators test fogMode before asking for a factor.
    default:  // D3DFOG_EXP2
      snprintf(buf, sizeof buf, "clamp(exp(-((%s) * u_fog.z) * ((%s) * u_fog.z)), 0.0, 1.0)", d, d);
      break;
  }
  return buf;
}

}  // namespace

// Writes the vertex half: position, then lighting or plain vertex colours, fog, point size and
// texture coordinates. For untransformed vertices, 2z - w stretches Direct3D's depth range to
// GL's: z = 0 becomes -w and z = w stays w.
std::string VertexShaderSource(const FfKey& k) {
  std::string s = "#version 330 core\n";
  // FragmentShaderSource puts the same qualifier on its inputs; the two must agree for the program
  // to link.
  const char* flat = k.flat ? "flat " : "";
  s += "in vec4 a_pos;\nin vec3 a_normal;\nin vec4 a_diffuse;\nin vec4 a_specular;\nin float a_psize;\n";
  for (int i = 0; i < k.texCount; ++i) Add(s, "in vec2 a_tex%d;\n", i);
  // The light arrays hold 8 entries, so lightCount in the key must not exceed 8.
  s += "uniform mat4 u_wvp;\nuniform mat4 u_wv;\nuniform mat3 u_nrm;\nuniform vec4 u_vp;\nuniform vec2 u_half;\n"
       "uniform vec4 u_ambient;\nuniform vec4 u_matD;\nuniform vec4 u_matA;\nuniform vec4 u_matS;\n"
       "uniform vec4 u_matE;\nuniform float u_power;\n"
       "uniform vec3 u_ldir[8];\nuniform vec4 u_ld[8];\nuniform vec4 u_ls[8];\nuniform vec4 u_la[8];\n"
       "uniform vec4 u_fog;\nuniform vec4 u_point;\nuniform vec3 u_pscale;\n";
  Add(s, "%sout vec4 v_diffuse;\n%sout vec4 v_specular;\nout float v_fog;\n", flat, flat);
  for (int i = 0; i < k.texCount; ++i) Add(s, "out vec2 v_tex%d;\n", i);
  s += "void main() {\n";
  // a_pos.w holds 1/w, and 0 is taken as w = 1. The position is multiplied by w so that GL's
  // divide cancels it while interpolation stays perspective-correct. With a viewport 640 wide at
  // 0, x = 0 gives 0.5 / 640 * 2 - 1 = -0.9984, the centre of the first column.
  if (k.rhw) {
    // Pre-transformed: screen pixels with Direct3D's pixel centres at whole coordinates,
    // so half a pixel is added to meet GL's centres; z is the depth itself.
    s += "  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;\n"
         "  vec2 ndc = (a_pos.xy + 0.5 - u_vp.xy) / u_vp.zw * 2.0 - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (a_pos.z * 2.0 - 1.0) * w, w);\n"
         "  vec4 eye = vec4(0.0, 0.0, a_pos.z, 1.0);\n";
  } else {
    // Direct3D clip space (y up, z from 0 to w) to GL's, rows top-down, plus the
    // half-pixel offset of Direct3D 9 rasterisation.
    s += "  vec4 p = vec4(a_pos.xyz, 1.0);\n"
         "  vec4 c = u_wvp * p;\n"
         "  vec4 eye = u_wv * p;\n"
         "  gl_Position = vec4(c.x + c.w * u_half.x, -c.y + c.w * u_half.y, 2.0 * c.z - c.w, c.w);\n";
  }
  // Pre-transformed vertices skip lighting even when the key asks for it: they have no eye-space
  // position, and DecodeFvf refuses normals on them.
  if (k.lighting && !k.rhw) {
    if (k.normal) {
      s += "  vec3 N = u_nrm * a_normal;\n";
      // normalize is undefined for a zero vector, so such a normal is left as it is. Like a
      // missing one, it gets no diffuse or specular light, only ambient and emissive.
      if (k.normalize) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    } else {
      s += "  vec3 N = vec3(0.0);\n";
    }
    Add(s, "  vec4 md = %s;\n", MaterialColor(k, k.diffuseSource, "u_matD").c_str());
    Add(s, "  vec4 ma = %s;\n", MaterialColor(k, k.ambientSource, "u_matA").c_str());
    Add(s, "  vec4 ms = %s;\n", MaterialColor(k, k.specularSource, "u_matS").c_str());
    Add(s, "  vec4 me = %s;\n", MaterialColor(k, k.emissiveSource, "u_matE").c_str());
    s += "  vec3 amb = u_ambient.rgb;\n  vec3 dif = vec3(0.0);\n  vec3 spe = vec3(0.0);\n";
    // V points towards the viewer. Eye space looks along +z here, so the constant for a distant
    // viewer is -z.
    if (k.specularEnable)
      Add(s, "  vec3 V = %s;\n", k.localViewer ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)");
    // Each light gets its own braces so that ndl can be declared again. u_ldir points towards the
    // light, as the dot product with N takes it unnegated. Specular is added only on the lit side,
    // and the 1e-12 floor keeps pow away from a zero base, which is undefined with a zero power.
    for (int i = 0; i < k.lightCount; ++i) {
      Add(s, "  {\n    float ndl = max(dot(N, u_ldir[%d]), 0.0);\n", i);
      Add(s, "    amb += u_la[%d].rgb;\n    dif += u_ld[%d].rgb * ndl;\n", i, i);
      if (k.specularEnable)
        Add(s,
            "    if (ndl > 0.0) spe += u_ls[%d].rgb * pow(max(dot(N, normalize(u_ldir[%d] + V)), 1e-12), u_power);\n",
            i, i);
      s += "  }\n";
    }
    // Lighting affects rgb only; the alpha values come straight from the diffuse and specular
    // material sources.
    s += "  v_diffuse = vec4(clamp(ma.rgb * amb + md.rgb * dif + me.rgb, 0.0, 1.0), md.a);\n"
         "  v_specular = vec4(clamp(ms.rgb * spe, 0.0, 1.0), ms.a);\n";
  } else {
    // Without lighting, a missing diffuse colour counts as opaque white and a missing specular as
    // zero, so neither alters the result.
    Add(s, "  v_diffuse = %s;\n", k.diffuse ? "a_diffuse" : "vec4(1.0)");
    Add(s, "  v_specular = %s;\n", k.specular ? "a_specular" : "vec4(0.0)");
  }
  // Fog: the table (per-pixel) form passes the depth on; the vertex form the factor.
  if (!k.fogMode) {
    s += "  v_fog = 1.0;\n";
  } else if (k.fogTable) {
    s += "  v_fog = eye.z;\n";
  } else if (k.rhw) {
    // For pre-transformed vertices the application supplies the finished factor in the specular
    // alpha; without that colour there is no fog.
    Add(s, "  v_fog = %s;\n", k.specular ? "a_specular.a" : "1.0");
  } else {
    // Range fog uses the true distance: an eye position of (3, 0, 4) gives 5, where plain depth
    // gives 4.
    const char* d = k.rangeFog ? "length(eye.xyz)" : "eye.z";
    Add(s, "  v_fog = %s;\n", FogFactor(k, d).c_str());
  }
  if (k.points) {
    // u_point holds the default size in x, the minimum in y and the maximum in z.
    Add(s, "  float size = %s;\n", k.psize ? "a_psize" : "u_point.x");
    // Scaled sizes are relative to the viewport height. For height 480, size 0.1, factors (0, 0,
    // 1) and distance 4, q is 16 and the size 480 * 0.1 * 0.25 = 12 pixels. A q of zero or less
    // takes the maximum. Pre-transformed points keep their size in pixels.
    if (k.pointScale && !k.rhw)
      s += "  float de = length(eye.xyz);\n"
           "  float q = u_pscale.x + u_pscale.y * de + u_pscale.z * de * de;\n"
           "  size = q > 0.0 ? u_vp.w * size * sqrt(1.0 / q) : u_point.z;\n";
    s += "  gl_PointSize = clamp(size, u_point.y, u_point.z);\n";
  }
  for (int i = 0; i < k.texCount; ++i) Add(s, "  v_tex%d = a_tex%d;\n", i, i);
  s += "}\n";
  return s;
}

namespace {

// Yields a vec4 expression in all cases, so the caller can append a swizzle to it.
std::string ArgExpr(const FfKey& k, int stage, uint8_t arg) {
  std::string src;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: src = "diffuse"; break;
    case D3DTA_CURRENT: src = "cur"; break;
    case D3DTA_TEXTURE: src = "t" + std::to_string(stage); break;
    case D3DTA_TFACTOR: src = "u_tfactor"; break;
    case D3DTA_SPECULAR: src = "spec"; break;
    default: src = "temp"; break;  // D3DTA_TEMP
  }
  // Replication comes before the complement, so both flags on stage 0's texture give (vec4(1.0) -
  // vec4(t0.a)). The parentheses let a swizzle apply to the whole difference.
  if (arg & D3DTA_ALPHAREPLICATE) src = "vec4(" + src + ".a)";
  if (arg & D3DTA_COMPLEMENT) src = "(vec4(1.0) - " + src + ")";
  return src;
}

// One operation on swizzled arguments a1, a2, a0 (".rgb" or ".a").
std::string OpExpr(const FfKey& k, int stage, uint8_t op, const uint8_t* args, const char* sw,
                   bool color) {
  std::string a0 = ArgExpr(k, stage, args[0]) + sw;
  std::string a1 = ArgExpr(k, stage, args[1]) + sw;
  std::string a2 = ArgExpr(k, stage, args[2]) + sw;
  // Kept without a swizzle because some colour operations also need the alpha of argument 1.
  std::string a1full = ArgExpr(k, stage, args[1]);
  std::string t = "t" + std::to_string(stage);
  // The results are not parenthesised; the caller places each one alone inside clamp(), where
  // precedence cannot disturb it.
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + a1full + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + " + a1full + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1full + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + a1 + ") * " + a2 + " + " + a1full + ".a";
    // Subtracting 0.5 from both sides and multiplying by 4 equals a dot product of values expanded
    // to -1..1. Two arguments of (0.5, 0.5, 1.0) give 4 * 0.25 = 1. It reads rgb whatever the
    // swizzle, so alpha gets the same scalar.
    case D3DTOP_DOTPRODUCT3: {
      std::string d = "4.0 * dot(" + ArgExpr(k, stage, args[1]) + ".rgb - 0.5, " +
                      ArgExpr(k, stage, args[2]) + ".rgb - 0.5)";
      return color ? "vec3(" + d + ")" : d;
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return std::string(sw) == ".a" ? "cur.a" : "cur.rgb";
  }
}

// Tells whether an operation really reads the stage's texture, counting only the arguments it
// uses. It must stay in step with OpExpr: argument 0 matters for two operations, and the two
// texture-alpha blends read the texture whatever their arguments say.
bool UsesTexture(uint8_t op, const uint8_t* args) {
  if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  bool a0 = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
  bool a1 = op != D3DTOP_SELECTARG2;
  bool a2 = op != D3DTOP_SELECTARG1;
  return (a0 && (args[0] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
         (a1 && (args[1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
         (a2 && (args[2] & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
}

// The names a and ref are the integers declared in the block that FragmentShaderSource writes
// around this test.
const char* CompareExpr(uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < ref";
    case D3DCMP_EQUAL: return "a == ref";
    case D3DCMP_LESSEQUAL: return "a <= ref";
    case D3DCMP_GREATER: return "a > ref";
    case D3DCMP_NOTEQUAL: return "a != ref";
    case D3DCMP_GREATEREQUAL: return "a >= ref";
    default: return "true";
  }
}

}  // namespace

std::string FragmentShaderSource(const FfKey& k) {
  std::string s = "#version 330 core\n";
  const char* flat = k.flat ? "flat " : "";
  Add(s, "%sin vec4 v_diffuse;\n%sin vec4 v_specular;\nin float v_fog;\n", flat, flat);
  for (int i = 0; i < k.texCount; ++i) Add(s, "in vec2 v_tex%d;\n", i);
  for (int i = 0; i < k.stageCount; ++i) Add(s, "uniform sampler2D u_s%d;\n", i);
  s += "uniform vec4 u_tfactor;\nuniform vec3 u_fogColor;\nuniform vec4 u_fog;\nuniform float u_alphaRef;\n"
       "out vec4 o_color;\n"
       "void main() {\n"
       "  vec4 diffuse = v_diffuse;\n  vec4 spec = v_specular;\n"
       "  vec4 cur = diffuse;\n  vec4 temp = vec4(0.0);\n";
  for (int i = 0; i < k.stageCount; ++i) {
    const FfStage& st = k.stages[i];
    // A stage whose operation reads a texture that is not there (the key marks it with
    // texCoord 0xFE) passes the current colour through.
    bool hasTexture = st.texCoord != 0xFE;
    if (hasTexture) {
      // 0xFF selects the coordinates GL generates across a point sprite. An index the vertex does
      // not supply reads the texture at (0, 0) instead of naming a varying that was not declared.
      std::string tc = st.texCoord == 0xFF ? "gl_PointCoord"
                       : st.texCoord < k.texCount ? "v_tex" + std::to_string(st.texCoord)
                                                  : "vec2(0.0)";
      Add(s, "  vec4 t%d = texture(u_s%d, %s);\n", i, i, tc.c_str());
    } else {
      Add(s, "  vec4 t%d = vec4(1.0);\n", i);
    }
    // Colour and alpha are judged separately: without a texture, a colour operation that reads it
    // passes through, while an alpha operation on the diffuse colour still runs.
    bool colorPass = !hasTexture && UsesTexture(st.colorOp, st.colorArg);
    bool alphaPass = st.alphaOp == D3DTOP_DISABLE || (!hasTexture && UsesTexture(st.alphaOp, st.alphaArg));
    std::string c = colorPass ? "cur.rgb" : OpExpr(k, i, st.colorOp, st.colorArg, ".rgb", true);
    std::string a;
    if (st.colorOp == D3DTOP_DOTPRODUCT3 && !colorPass)
      a = OpExpr(k, i, st.colorOp, st.colorArg, ".a", false);  // the dot product fills alpha too
    else
      a = alphaPass ? "cur.a" : OpExpr(k, i, st.alphaOp, st.alphaArg, ".a", false);
    // Both halves are computed before either is stored, so the alpha expression still sees the
    // previous stage's result. The clamp limits each stage to 0..1 before the next reads it.
    Add(s, "  {\n    vec3 rc = clamp(%s, 0.0, 1.0);\n    float ra = clamp(%s, 0.0, 1.0);\n", c.c_str(),
        a.c_str());
    // A stage that writes to temp leaves cur as it was for the next stage; only cur reaches the
    // output.
    Add(s, "    %s = vec4(rc, ra);\n  }\n", st.resultTemp ? "temp" : "cur");
  }
  s += "  vec4 color = cur;\n";
  if (k.specularEnable) s += "  color.rgb = clamp(color.rgb + spec.rgb, 0.0, 1.0);\n";
  // A function of 0 or ALWAYS emits no test at all. Otherwise alpha is rounded to 0..255, so 0.5
  // becomes 128, and u_alphaRef must be on that scale. Integers make EQUAL and NOTEQUAL exact.
  if (k.alphaFunc && k.alphaFunc != D3DCMP_ALWAYS) {
    Add(s, "  {\n    int a = int(color.a * 255.0 + 0.5);\n    int ref = int(u_alphaRef);\n"
           "    if (!(%s)) discard;\n  }\n",
        CompareExpr(k.alphaFunc));
  }
  // Fog comes after the alpha test and changes only rgb. In table form v_fog is a depth and the
  // factor is worked out per pixel; otherwise it is already the interpolated factor.
  if (k.fogMode) {
    if (k.fogTable)
      Add(s, "  float f = %s;\n", FogFactor(k, "v_fog").c_str());
    else
      s += "  float f = clamp(v_fog, 0.0, 1.0);\n";
    s += "  color.rgb = mix(u_fogColor, color.rgb, f);\n";
  }
  s += "  o_color = color;\n}\n";
  return s;
}

}  // namespace d3d9
