/*
 * Keeps a cached copy of the OpenGL state used for drawing and sends GL just what differs from it.
 * Vertices are streamed before SetVertexInput, which needs their offset, and indices after it,
 * since the index binding lives in the vertex array object. Uploads, clears, reads and blits work
 * beside the cache and then restore or record the bindings they touch. Deleting an object also
 * strikes its name from the caches, because GL may give the same name to a new one.
 */
#include "gl_context.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "plat.h"

namespace d3d9 {
namespace {

// Uploads use a unit the draws never bind, so the draw bindings stay cached.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;

void SetEnabled(GLenum cap, bool on) {
  if (on)
    gl.Enable(cap);
  else
    gl.Disable(cap);
}

// Returns 0 after logging the driver's message, cut to 2047 characters by the buffer, and the
// whole source. The caller owns a non-zero result and deletes it after linking.
GLuint Compile(GLenum type, const std::string& src) {
  GLuint sh = gl.CreateShader(type);
  const char* text = src.c_str();
  gl.ShaderSource(sh, 1, &text, nullptr);
  gl.CompileShader(sh);
  GLint ok = 0;
  gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.GetShaderInfoLog(sh, sizeof log, nullptr, log);
    plat::LogFailure("fixed-function shader", "compile failed: %s\n%s", log, text);
    gl.DeleteShader(sh);
    return 0;
  }
  return sh;
}

}  // namespace

bool GlContext::Create(SDL_Window* window) {
  window_ = window;
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    plat::LogFailure("CreateDevice", "no OpenGL 3.3 core context: %s", SDL_GetError());
    return false;
  }
  context_ = ctx;
  if (SDL_GL_MakeCurrent(window, ctx) != 0 || !LoadGlApi(&gl)) {
    Destroy();
    return false;
  }
  gl.GenFramebuffers(1, &fbo_);
  gl.GenFramebuffers(1, &readFbo_);
  // A core profile needs a vertex array object for drawing and for holding an index binding, so
  // this one is bound whenever no cached layout is.
  gl.GenVertexArrays(1, &defaultArray_.id);
  gl.BindVertexArray(defaultArray_.id);
  defaultArray_.elementBuffer = 0;
  boundArray_ = &defaultArray_;
  gl.GenBuffers(1, &vertexRing_.buffer);
  gl.GenBuffers(1, &indexRing_.buffer);
  vertexRing_.target = GL_ARRAY_BUFFER;
  indexRing_.target = GL_ELEMENT_ARRAY_BUFFER;
  // One sampler object stays bound to each unit for the life of the context. It overrides the
  // texture's own filter and wrap settings, so SetSampler never has to touch the texture.
  gl.GenSamplers(kMaxUnits, samplers_);
  for (uint32_t i = 0; i < kMaxUnits; ++i) gl.BindSampler(i, samplers_[i]);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // Conventions that never change: Direct3D's first-vertex flat shading, shader point
  // sizes, and point-sprite coordinates with (0, 0) at the top-left of our top-down rows.
  gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  gl.Enable(GL_PROGRAM_POINT_SIZE);
  gl.PointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  gl.FrontFace(GL_CCW);
  // Rows carry no padding: a 3-pixel row of a 2-byte format is 6 bytes, where GL's default
  // alignment of 4 would step 8.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  // Bring the GL state in line with the cache's idea of it.
  gl.Disable(GL_DITHER);
  gl.DepthFunc(GL_LEQUAL);
  gl.CullFace(GL_BACK);
  gl.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  gl.BlendColor(1, 1, 1, 1);
  // From here Apply trusts these defaults to describe the real GL state; a default that differs
  // from it would make Apply skip a call that is needed.
  applied_ = RasterState{};
  return true;
}

// Without a context this returns at once, so a second call does nothing. The context is made
// current first because the deletes act on the current one, and the function table is emptied last
// because they call through it.
void GlContext::Destroy() {
  if (!context_) return;
  SDL_GL_MakeCurrent(window_, context_);
  for (auto& [key, p] : programs_) gl.DeleteProgram(p->id);
  programs_.clear();
  lastProgram_ = nullptr;
  currentProgram_ = 0;
  gl.DeleteSamplers(kMaxUnits, samplers_);
  gl.DeleteBuffers(1, &vertexRing_.buffer);
  gl.DeleteBuffers(1, &indexRing_.buffer);
  vertexRing_ = Ring{};
  indexRing_ = Ring{};
  if (lastScene_) gl.DeleteSync(lastScene_);
  lastScene_ = nullptr;
  DeleteVertexArrays();
  gl.DeleteVertexArrays(1, &defaultArray_.id);
  defaultArray_ = VertexArray{};
  boundArray_ = &defaultArray_;
  arrayBuffer_ = 0;
  gl.DeleteFramebuffers(1, &fbo_);
  gl.DeleteFramebuffers(1, &readFbo_);
  if (copyFbo_) gl.DeleteFramebuffers(1, &copyFbo_);
  copyFbo_ = 0;
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  gl = GlApi{};
}

// Compares the wanted state with applied_ and sends the changes. Values that one GL call sets
// together are tested as a group, so a new srcA alone sends all four blend factors again.
void GlContext::Apply(const RasterState& s) {
  RasterState& a = applied_;
  if (s == a) return;
  if (s.blend != a.blend) SetEnabled(GL_BLEND, s.blend);
  if (s.srcRGB != a.srcRGB || s.dstRGB != a.dstRGB || s.srcA != a.srcA || s.dstA != a.dstA)
    gl.BlendFuncSeparate(s.srcRGB, s.dstRGB, s.srcA, s.dstA);
  if (s.eqRGB != a.eqRGB || s.eqA != a.eqA) gl.BlendEquationSeparate(s.eqRGB, s.eqA);
  // The colour is packed A, R, G, B from the top byte down: 0x80FF4000 gives red 1.0, green
  // 64/255, blue 0 and alpha 128/255.
  if (s.blendColor != a.blendColor) {
    uint32_t c = s.blendColor;
    gl.BlendColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                  (c >> 24) / 255.0f);
  }
  if (s.depthTest != a.depthTest) SetEnabled(GL_DEPTH_TEST, s.depthTest);
  if (s.depthWrite != a.depthWrite) gl.DepthMask(s.depthWrite);
  if (s.depthFunc != a.depthFunc) gl.DepthFunc(s.depthFunc);
  if (s.cull != a.cull) SetEnabled(GL_CULL_FACE, s.cull);
  if (s.cullFace != a.cullFace) gl.CullFace(s.cullFace);
  if (s.stencil != a.stencil) SetEnabled(GL_STENCIL_TEST, s.stencil);
  if (s.stencilFunc != a.stencilFunc || s.stencilRef != a.stencilRef || s.stencilMask != a.stencilMask)
    gl.StencilFunc(s.stencilFunc, s.stencilRef, s.stencilMask);
  if (s.stencilWriteMask != a.stencilWriteMask) gl.StencilMask(s.stencilWriteMask);
  if (s.stencilFail != a.stencilFail || s.stencilZFail != a.stencilZFail || s.stencilPass != a.stencilPass)
    gl.StencilOp(s.stencilFail, s.stencilZFail, s.stencilPass);
  // Bits 0 to 3 are red, green, blue and alpha, so a mask of 7 writes colour and leaves alpha
  // alone.
  if (s.colorMask != a.colorMask)
    gl.ColorMask(s.colorMask & 1, (s.colorMask >> 1) & 1, (s.colorMask >> 2) & 1, (s.colorMask >> 3) & 1);
  if (s.polygonMode != a.polygonMode) gl.PolygonMode(GL_FRONT_AND_BACK, s.polygonMode);
  if (s.dither != a.dither) SetEnabled(GL_DITHER, s.dither);
  if (s.vpX != a.vpX || s.vpY != a.vpY || s.vpW != a.vpW || s.vpH != a.vpH)
    gl.Viewport(s.vpX, s.vpY, s.vpW, s.vpH);
  if (s.minZ != a.minZ || s.maxZ != a.maxZ) gl.DepthRange(s.minZ, s.maxZ);
  a = s;
}

// Attaches the targets to the single framebuffer object fbo_, unless targets_ already matches. A
// name of 0 detaches, so a missing depth surface needs no path of its own.
void GlContext::BindTargets(const TargetBinding& t) {
  if (t == targets_) return;
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colorTex, t.colorLevel);
  // The depth-stencil attachment point names both points at once: set it, or clear the
  // stencil point and set the depth point alone.
  if (t.depthHasStencil) {
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthRb);
  } else {
    // Going from D24S8 to D16 would otherwise leave the old renderbuffer on the stencil point
    // beside the new depth one.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthRb);
  }
  GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    plat::LogFailure("SetRenderTarget", "the render target and depth surface do not combine (GL status 0x%x)",
                     status);
  // Recorded even when incomplete, so a bad pair is logged once and not again until the binding
  // changes.
  targets_ = t;
}

// Fills the cache with values that no real target set has, so the next BindTargets attaches
// everything again.
void GlContext::ForgetTargets() { targets_ = TargetBinding{~0u, -1, ~0u, false}; }

// Finds or builds the program for the key and makes it current; null means it did not compile or
// link. A failed build stays in the map with id 0, so later draws with that key get null without
// another compile or log line.
Program* GlContext::UseProgram(const FfKey& key) {
  // Most draws use the program of the draw before.
  if (lastProgram_ && lastProgram_->id && lastProgram_->id == currentProgram_ && key == lastKey_)
    return lastProgram_;
  auto it = programs_.find(key);
  Program* p = nullptr;
  if (it != programs_.end()) {
    p = it->second.get();
  } else {
    auto made = std::make_unique<Program>();
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    if (vs && fs) {
      GLuint prog = gl.CreateProgram();
      gl.AttachShader(prog, vs);
      gl.AttachShader(prog, fs);
      // Attribute locations take effect at link time, so they are set before it. Being fixed, they
      // let one vertex array serve different programs.
      gl.BindAttribLocation(prog, kAttrPosition, "a_pos");
      gl.BindAttribLocation(prog, kAttrNormal, "a_normal");
      gl.BindAttribLocation(prog, kAttrDiffuse, "a_diffuse");
      gl.BindAttribLocation(prog, kAttrSpecular, "a_specular");
      gl.BindAttribLocation(prog, kAttrPointSize, "a_psize");
      for (int i = 0; i < 8; ++i)
        gl.BindAttribLocation(prog, kAttrTex0 + i, ("a_tex" + std::to_string(i)).c_str());
      gl.BindFragDataLocation(prog, 0, "o_color");
      gl.LinkProgram(prog);
      GLint ok = 0;
      gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(prog, sizeof log, nullptr, log);
        plat::LogFailure("fixed-function shader", "link failed: %s", log);
        gl.DeleteProgram(prog);
      } else {
        made->id = prog;
        // A uniform the linker dropped as unused gets -1, and GL ignores a value set at -1, so
        // callers need not know which key uses which uniform.
        for (uint32_t u = 0; u < kUniformCount; ++u)
          made->loc[u] = gl.GetUniformLocation(prog, UniformName(static_cast<Uniform>(u)));
        // Uniform1i writes to the program in use, so it is made current first. Stage i reads
        // texture unit i; the program keeps that value, so it is set just once.
        gl.UseProgram(prog);
        currentProgram_ = prog;
        for (int i = 0; i < key.stageCount; ++i)
          gl.Uniform1i(gl.GetUniformLocation(prog, ("u_s" + std::to_string(i)).c_str()), i);
      }
    }
    // A linked program keeps its attached shaders until it is deleted. After a failure, this frees
    // whichever shader did compile.
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    // The Program stays at its heap address when the map takes ownership or grows, which is what
    // lets lastProgram_ hold a bare pointer.
    p = made.get();
    programs_.emplace(key, std::move(made));
  }
  if (!p->id) return nullptr;
  if (p->id != currentProgram_) {
    gl.UseProgram(p->id);
    currentProgram_ = p->id;
  }
  lastKey_ = key;
  lastProgram_ = p;
  return p;
}

void GlContext::BindTexture(uint32_t unit, GLuint texture) {
  if (units_[unit] == texture) return;
  // The texture functions below leave the scratch unit active, so the unit is selected before each
  // real bind.
  gl.ActiveTexture(GL_TEXTURE0 + unit);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  units_[unit] = texture;
}

void GlContext::SetSampler(uint32_t unit, const SamplerDesc& s) {
  // samplerSet_ lets the first call through even if the wanted description equals the cached
  // default, since nothing has been sent to the sampler object yet.
  if (samplerSet_[unit] && samplerDesc_[unit] == s) return;
  GLuint id = samplers_[unit];
  gl.SamplerParameteri(id, GL_TEXTURE_WRAP_S, s.wrapS);
  gl.SamplerParameteri(id, GL_TEXTURE_WRAP_T, s.wrapT);
  gl.SamplerParameteri(id, GL_TEXTURE_MIN_FILTER, s.minFilter);
  gl.SamplerParameteri(id, GL_TEXTURE_MAG_FILTER, s.magFilter);
  gl.SamplerParameterf(id, GL_TEXTURE_LOD_BIAS, s.lodBias);
  gl.SamplerParameterf(id, GL_TEXTURE_MIN_LOD, s.minLod);
  uint32_t c = s.border;
  float border[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                     (c >> 24) / 255.0f};
  gl.SamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, border);
  samplerDesc_[unit] = s;
  samplerSet_[unit] = true;
}

// Clears a rectangle of the bound targets by means of the scissor test, as glClear itself ignores
// the viewport. An empty or negative size clears nothing.
void GlContext::ClearRect(int32_t x, int32_t y, int32_t w, int32_t h, GLbitfield mask,
                          const float rgba[4], float depth, uint32_t stencil) {
  if (w <= 0 || h <= 0) return;
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(x, y, w, h);
  if (mask & GL_COLOR_BUFFER_BIT) {
    // Write masks apply to clears too, so each buffer to be cleared has its mask opened: with
    // depth writes off, a depth clear would do nothing.
    gl.ColorMask(1, 1, 1, 1);
    gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    gl.DepthMask(1);
    gl.ClearDepth(depth);
  }
  if (mask & GL_STENCIL_BUFFER_BIT) {
    gl.StencilMask(0xFFFFFFFF);
    gl.ClearStencil(static_cast<GLint>(stencil));
  }
  gl.Clear(mask);
  gl.Disable(GL_SCISSOR_TEST);
  // applied_ was not touched above, so it still holds the drawing masks; putting them back keeps
  // the cache true.
  const RasterState& a = applied_;
  gl.ColorMask(a.colorMask & 1, (a.colorMask >> 1) & 1, (a.colorMask >> 2) & 1, (a.colorMask >> 3) & 1);
  gl.DepthMask(a.depthWrite);
  gl.StencilMask(a.stencilWriteMask);
}

void GlContext::BindVertexArray(VertexArray* v) {
  if (boundArray_ == v) return;
  gl.BindVertexArray(v->id);
  boundArray_ = v;
}

// The default object is bound first so that boundArray_ does not point into the map when it is
// cleared.
void GlContext::DeleteVertexArrays() {
  BindVertexArray(&defaultArray_);
  for (auto& [key, v] : vertexArrays_) gl.DeleteVertexArrays(1, &v.id);
  vertexArrays_.clear();
}

// Binds the vertex array for this buffer, offset, stride and FVF, and returns the vertex number at
// which the draw starts. With stride 24, base 120 becomes offset 0 and first 5, so data streamed
// at whole-vertex offsets shares one object; base 100 keeps its offset, gets its own object and
// returns 0.
GLint GlContext::SetVertexInput(GLuint buffer, size_t base, uint32_t stride, const FvfLayout& l) {
  // A whole number of vertices in: the object of offset 0, and the draw starts further on.
  GLint first = 0;
  if (stride && base % stride == 0 && base / stride <= size_t(INT32_MAX)) {
    first = static_cast<GLint>(base / stride);
    base = 0;
  }
  // Offsets that are not whole vertices each make an object; a game that keeps making them
  // starts the cache again rather than let it grow without end.
  constexpr size_t kMaxVertexArrays = 1024;
  // The FVF code alone stands for the layout here, so two layouts with the same code must have the
  // same offsets.
  VertexArrayKey key{buffer, static_cast<uint32_t>(base), stride, l.fvf};
  auto it = vertexArrays_.find(key);
  if (it == vertexArrays_.end() && vertexArrays_.size() >= kMaxVertexArrays) DeleteVertexArrays();
  if (it != vertexArrays_.end()) {
    BindVertexArray(&it->second);
    return first;
  }
  VertexArray& v = vertexArrays_[key];
  gl.GenVertexArrays(1, &v.id);
  BindVertexArray(&v);
  // VertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
  // the source is bound before the attributes are described.
  if (arrayBuffer_ != buffer) {
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    arrayBuffer_ = buffer;
  }
  auto ptr = [&](size_t off) { return reinterpret_cast<const void*>(base + off); };
  auto attrib = [&](uint32_t index, GLint size, GLenum type, GLboolean norm, size_t off) {
    gl.VertexAttribPointer(index, size, type, norm, stride, ptr(off));
    gl.EnableVertexAttribArray(index);
  };
  attrib(kAttrPosition, l.posSize, GL_FLOAT, GL_FALSE, l.posOffset);
  if (l.normal) attrib(kAttrNormal, 3, GL_FLOAT, GL_FALSE, l.normalOffset);
  if (l.psize) attrib(kAttrPointSize, 1, GL_FLOAT, GL_FALSE, l.psizeOffset);
  // D3DCOLOR is B, G, R, A in memory: GL's BGRA size reads it in that order.
  if (l.diffuse) attrib(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuseOffset);
  if (l.specular) attrib(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specularOffset);
  for (uint32_t i = 0; i < l.texCount; ++i) attrib(kAttrTex0 + i, 2, GL_FLOAT, GL_FALSE, l.texOffset[i]);
  return first;
}

namespace {
// The rings' first sizes; a draw larger than a ring grows it to the next power of two.
constexpr size_t kVertexRingBytes = size_t(4) << 20;
constexpr size_t kIndexRingBytes = size_t(1) << 20;
}  // namespace

// Copies the data to the next aligned place and returns its offset; the ring's buffer must already
// be bound to its target. Rounding divides because align may be any stride, not just a power of
// two: head 100 with align 24 gives 123 / 24 * 24 = 120.
size_t GlContext::RingWrite(Ring& r, const void* data, size_t bytes, size_t align) {
  size_t at = (r.head + align - 1) / align * align;
  if (r.size == 0 || at + bytes > r.size) {
    // Full (or too small): new storage for the ring; draws already issued keep the old.
    size_t want = std::max(r.size, r.target == GL_ARRAY_BUFFER ? kVertexRingBytes : kIndexRingBytes);
    while (want < bytes) want *= 2;
    // A 5 MB vertex draw takes a 4 MB ring to 8 MB; a ring that is merely full keeps its size and
    // gets fresh storage.
    r.size = want;
    gl.BufferData(r.target, GLsizeiptr(r.size), nullptr, GL_STREAM_DRAW);
    ++r.wraps;
    at = 0;
  }
  // An unsynchronized map does not wait for the GPU. It relies on head only moving forward within
  // one storage, so that no draw already issued reads the range being written.
  void* p = gl.MapBufferRange(r.target, GLintptr(at), GLsizeiptr(bytes),
                              GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (p) {
    memcpy(p, data, bytes);
    gl.UnmapBuffer(r.target);
  } else {
    gl.BufferSubData(r.target, GLintptr(at), GLsizeiptr(bytes), data);
  }
  r.head = at + bytes;
  return at;
}

// Returns the offset to pass to SetVertexInput as base. Aligning to the stride makes it a whole
// number of vertices there.
size_t GlContext::StreamVertices(const void* data, size_t bytes, size_t align) {
  if (arrayBuffer_ != vertexRing_.buffer) {
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexRing_.buffer);
    arrayBuffer_ = vertexRing_.buffer;
  }
  // Attributes want offsets of 4-byte multiples; align is usually the stride.
  if (align == 0) align = 4;
  // Four times the stride is a multiple of both: stride 6 gives 24, still whole vertices.
  if (align % 4) align *= 4;
  return RingWrite(vertexRing_, data, bytes, align);
}

// The vertex array the draw will use must be bound before this call, or the index binding lands in
// another one. Alignment 4 suits 16-bit and 32-bit indices.
size_t GlContext::StreamIndices(const void* data, size_t bytes) {
  BindIndexBuffer(indexRing_.buffer);
  return RingWrite(indexRing_, data, bytes, 4);
}

// The binding is remembered per vertex array, so the test stays right after a switch between
// arrays.
void GlContext::BindIndexBuffer(GLuint buffer) {
  if (boundArray_->elementBuffer == buffer) return;
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  boundArray_->elementBuffer = buffer;
}

GLuint GlContext::NewTexture(const FormatInfo& f, uint32_t width, uint32_t height, uint32_t levels) {
  GLuint t = 0;
  gl.GenTextures(1, &t);
  gl.ActiveTexture(kScratchUnit);
  gl.BindTexture(GL_TEXTURE_2D, t);
  // New textures and render targets start zero-filled, as their CPU copies do.
  std::vector<uint8_t> zeros(f.depth ? 0 : size_t(width) * height * f.bytesPerPixel, 0);
  for (uint32_t l = 0; l < levels; ++l) {
    // Each level halves the size but stops at 1: level 7 of a 256 by 64 texture is 2 by 1. The
    // zero block, sized for level 0, is large enough for the smaller levels too.
    uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
    if (f.depth)
      gl.TexImage2D(GL_TEXTURE_2D, l, f.internalFormat, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    else
      gl.TexImage2D(GL_TEXTURE_2D, l, f.internalFormat, w, h, 0, f.uploadFormat, f.uploadType, zeros.data());
  }
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // GL otherwise expects the full mip chain, and a texture with fewer levels would be incomplete
  // under a mipmap filter.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  if (!f.depth) gl.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// rowPixels is the width of the source image, so a rectangle can be taken out of a wider one; data
// points at the rectangle's first pixel.
void GlContext::UploadTexture(GLuint texture, const FormatInfo& f, uint32_t level, uint32_t x, uint32_t y,
                              uint32_t w, uint32_t h, uint32_t rowPixels, const void* data) {
  gl.ActiveTexture(kScratchUnit);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  gl.TexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, f.uploadFormat, f.uploadType, data);
  // Zero means tightly packed rows, which NewTexture's uploads count on.
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Reads a whole level in its Direct3D memory layout. Rows come out tight, so data needs the
// level's width times height times bytesPerPixel bytes.
void GlContext::DownloadTexture(GLuint texture, const FormatInfo& f, uint32_t level, void* data) {
  gl.ActiveTexture(kScratchUnit);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.GetTexImage(GL_TEXTURE_2D, level, f.uploadFormat, f.uploadType, data);
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

// The name leaves the caches before it is deleted; a new texture given the same name would
// otherwise match and its bind be skipped.
void GlContext::DeleteTexture(GLuint texture) {
  if (!texture) return;
  for (GLuint& u : units_)
    if (u == texture) u = ~0u;  // rebind next time
  if (targets_.colorTex == texture) ForgetTargets();
  gl.DeleteTextures(1, &texture);
}

// Unlike a new colour texture, the storage has undefined contents until it is first cleared or
// drawn to.
GLuint GlContext::NewRenderbuffer(GLenum internalFormat, uint32_t width, uint32_t height) {
  GLuint rb = 0;
  gl.GenRenderbuffers(1, &rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  return rb;
}

void GlContext::DeleteRenderbuffer(GLuint rb) {
  if (!rb) return;
  if (targets_.depthRb == rb) ForgetTargets();
  gl.DeleteRenderbuffers(1, &rb);
}

// Leaves the new buffer bound, with undefined contents. An index buffer becomes part of whichever
// vertex array is bound now, so it goes through BindIndexBuffer to keep that array's record right.
GLuint GlContext::NewBuffer(GLenum target, size_t bytes) {
  GLuint b = 0;
  gl.GenBuffers(1, &b);
  if (target == GL_ELEMENT_ARRAY_BUFFER) {
    BindIndexBuffer(b);
  } else {
    gl.BindBuffer(GL_ARRAY_BUFFER, b);
    arrayBuffer_ = b;
  }
  gl.BufferData(target, bytes, nullptr, GL_STATIC_DRAW);
  return b;
}

void GlContext::UploadBuffer(GLuint buffer, size_t offset, size_t bytes, const void* data) {
  // The array binding is not part of the vertex array object: use it for every upload.
  gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
  arrayBuffer_ = buffer;
  gl.BufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
}

void GlContext::DeleteBuffer(GLuint buffer) {
  if (!buffer) return;
  if (arrayBuffer_ == buffer) arrayBuffer_ = 0;
  // The objects that read vertices from it go with it (a new buffer may take its name);
  // those that hold it as their index buffer let it go, so that GL can free it now.
  VertexArray* bound = boundArray_;
  for (auto it = vertexArrays_.begin(); it != vertexArrays_.end();) {
    // bound is the array to restore at the end, while boundArray_ moves as the loop visits others,
    // so both are checked before the entry is erased.
    if (it->first.buffer == buffer) {
      if (bound == &it->second) bound = &defaultArray_;
      if (boundArray_ == &it->second) BindVertexArray(&defaultArray_);
      gl.DeleteVertexArrays(1, &it->second.id);
      it = vertexArrays_.erase(it);
      continue;
    }
    if (it->second.elementBuffer == buffer) {
      // An index binding is changed through the array that holds it, so that array is bound for
      // the moment.
      BindVertexArray(&it->second);
      BindIndexBuffer(0);
    }
    ++it;
  }
  if (defaultArray_.elementBuffer == buffer) {
    BindVertexArray(&defaultArray_);
    BindIndexBuffer(0);
  }
  BindVertexArray(bound);
  gl.DeleteBuffers(1, &buffer);
}

// Reads through readFbo_ and leaves the attachments of fbo_ alone, so targets_ stays true. The
// result is 32-bit B, G, R, A whatever the texture's format, and rowPixels is the width of the
// destination image.
void GlContext::ReadTexture(GLuint texture, GLint level, int32_t x, int32_t y, int32_t w, int32_t h,
                            uint32_t rowPixels, void* bgra) {
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
  gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
  gl.ReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
}

// Copies level 0 at the same size, with no scaling. A blit needs a framebuffer for each side, so
// copyFbo_ is made on first use.
void GlContext::CopyTexture(GLuint from, GLuint to, int32_t w, int32_t h) {
  if (!copyFbo_) gl.GenFramebuffers(1, &copyFbo_);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
  gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

// Waits for the scene before the one just ended, which keeps the CPU about one scene ahead of the
// GPU. The first call has no earlier fence and does not wait.
void GlContext::SceneDone() {
  GLsync previous = lastScene_;
  lastScene_ = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The wait below passes no flush flag, so the new fence is sent now; the next call could
  // otherwise wait on commands still queued in the driver.
  gl.Flush();
  if (!previous) return;
  // A scene takes milliseconds; the wait is bounded so that a renderer that never signals
  // cannot hang the game (the frame is then only not held back).
  constexpr GLuint64 kWaitNs = 2'000'000'000ull;
  if (gl.ClientWaitSync(previous, 0, kWaitNs) == GL_TIMEOUT_EXPIRED)
    plat::LogFailure("EndScene", "the renderer did not finish a scene in %llu ms",
                     static_cast<unsigned long long>(kWaitNs / 1'000'000));
  gl.DeleteSync(previous);
}

// Scales the texture to the whole drawable: row 0 of a 640 by 480 image lands at the top edge, y
// 960, of a 1280 by 960 window. A drawable of zero size skips the copy but still paces and swaps.
void GlContext::PresentTexture(GLuint texture, int32_t w, int32_t h) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.DrawBuffer(GL_BACK);
  // Our rows run top-down, the window's bottom-up: flip while scaling.
  if (dw > 0 && dh > 0)
    gl.BlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                       (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
  if (!plat::Driver().virtualClock) {
    // The frame is finished, then held until it is due, then swapped: it is shown on time.
    gl.Finish();
    plat::AwaitFrameDue();
  }
  SDL_GL_SwapWindow(window_);
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // Puts drawing back on fbo_; targets_ did not change, so the next BindTargets may return early
  // and would not do it.
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

}  // namespace d3d9
