// The busy frame drawn by hand-written GL: the yardstick for the device. It does what a
// careful GL renderer of this one frame would do: static mesh buffers, one program per kind
// of geometry, the quads streamed into one buffer per frame and drawn in one call per
// texture run, the sprays in one call. The shaders compute what the device's generated ones
// compute for the same states (vertex lighting, linear vertex fog, the point-size formula,
// Direct3D's clip space and half-pixel offset, rows top-down), without the general cases.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "gl_api.h"
#include "renderers.h"

namespace bench {

// Everything that belongs to the renderer's own context, including its own table of GL entry
// points. An object name of 0 means not made; GL ignores 0 on deletion, so Release can run after
// an Init that stopped halfway.
struct GlState {
  d3d9::GlApi g;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint meshProg = 0, pointProg = 0, quadProg = 0, worldProg = 0;
  GLuint meshVao = 0, pointVao = 0, quadVao = 0, queueMeshVao = 0, worldVao = 0;
  GLuint meshVbo = 0, meshIbo = 0, pointVbo = 0, quadVbo = 0, quadIbo = 0;
  GLuint queueMeshVbo = 0, queueMeshIbo = 0, worldVbo = 0, worldIbo = 0;
  GLint worldVp = -1, worldHalf = -1;
  // The scratch vectors are cleared and refilled each frame but keep their capacity, so later
  // frames of the same size allocate nothing.
  std::vector<WorldQuadVertex> worldScratch;
  GLuint meshTex = 0, pointTex = 0, quadTex[4] = {};
  // Init fills this by position, so the order of the fields has to match the list of locations
  // there.
  struct {
    GLint wvp, wv, nrm, half, ldir, ld, la, ambient, matD, matA, fog, fogColor;
  } mesh;
  struct {
    GLint wvp, wv, half, point, pscale;
  } point;
  GLint quadSize = -1;
  std::vector<QuadVertex> quadScratch;
  std::vector<PointVertex> pointScratch;
};

namespace {

// Converts Direct3D clip space to GL's. Depth 0..w becomes -w..w through 2z - w; y is negated so
// that the picture's top row lands in row 0 of the frame buffer; u_half adds half a pixel, because
// Direct3D 9 puts pixel centres on whole coordinates. Clip space is 2 units wide, so at width 640
// half a pixel is 1/640, scaled by w to survive the perspective divide. The normal is not
// renormalised after u_nrm, so the matrices must not scale.
const char* kMeshVs = R"(#version 330 core
in vec3 a_pos; in vec3 a_normal; in vec2 a_uv;
uniform mat4 u_wvp; uniform mat4 u_wv; uniform mat3 u_nrm; uniform vec2 u_half;
uniform vec3 u_ldir; uniform vec4 u_ld; uniform vec4 u_la; uniform vec4 u_ambient;
uniform vec4 u_matD; uniform vec4 u_matA; uniform vec2 u_fog;
out vec4 v_color; out vec2 v_uv; out float v_fog;
void main() {
  vec4 p = vec4(a_pos, 1.0);
  vec4 c = u_wvp * p;
  vec4 eye = u_wv * p;
  gl_Position = vec4(c.x + c.w * u_half.x, -c.y + c.w * u_half.y, 2.0 * c.z - c.w, c.w);
  vec3 N = u_nrm * a_normal;
  float ndl = max(dot(N, u_ldir), 0.0);
  v_color = vec4(clamp(u_matA.rgb * (u_ambient.rgb + u_la.rgb) + u_matD.rgb * u_ld.rgb * ndl, 0.0, 1.0), u_matD.a);
  v_fog = clamp((u_fog.y - eye.z) / (u_fog.y - u_fog.x), 0.0, 1.0);
  v_uv = a_uv;
})";
// A fog factor of 1 keeps the lit colour and 0 gives pure fog. Alpha is the texture's alone,
// matching the device's SELECTARG1 for meshes.
const char* kMeshFs = R"(#version 330 core
in vec4 v_color; in vec2 v_uv; in float v_fog;
uniform sampler2D u_tex; uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  vec3 rgb = clamp(t.rgb * v_color.rgb, 0.0, 1.0);
  o_color = vec4(mix(u_fogColor, rgb, v_fog), t.a);
})";
// u_point holds size, minimum, maximum and viewport height; u_pscale holds the A, B and C factors.
// With size 0.5, height 480, A = B = 0, C = 1 and distance 2, the result is 480 * 0.5 * 0.5 = 120,
// cut to the maximum of 64. The sum q has to stay above zero for the square root to mean anything.
const char* kPointVs = R"(#version 330 core
in vec3 a_pos; in vec4 a_color;
uniform mat4 u_wvp; uniform mat4 u_wv; uniform vec2 u_half;
uniform vec4 u_point; uniform vec3 u_pscale;
out vec4 v_color;
void main() {
  vec4 p = vec4(a_pos, 1.0);
  vec4 c = u_wvp * p;
  gl_Position = vec4(c.x + c.w * u_half.x, -c.y + c.w * u_half.y, 2.0 * c.z - c.w, c.w);
  float d = length((u_wv * p).xyz);
  float q = u_pscale.x + u_pscale.y * d + u_pscale.z * d * d;
  gl_PointSize = clamp(u_point.w * u_point.x * sqrt(1.0 / q), u_point.y, u_point.z);
  v_color = a_color;
})";
const char* kPointFs = R"(#version 330 core
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = texture(u_tex, gl_PointCoord) * v_color; })";
// Takes positions in pixels. At width 640, x = 0 becomes 0.5 / 640 * 2 - 1 = -0.9984, the centre
// of the first column. y is not negated, since small y already falls in the low rows, where the
// picture's top is kept. The fourth position component is ignored and w is 1, so nothing is
// interpolated in perspective.
const char* kQuadVs = R"(#version 330 core
in vec4 a_pos; in vec4 a_color; in vec2 a_uv;
uniform vec2 u_size;
out vec4 v_color; out vec2 v_uv;
void main() {
  gl_Position = vec4((a_pos.xy + 0.5) / u_size * 2.0 - 1.0, a_pos.z * 2.0 - 1.0, 1.0);
  v_color = a_color;
  v_uv = a_uv;
})";
// Shared by the 2D and the world-space quad programs, so both vertex shaders have to write v_color
// and v_uv.
const char* kQuadFs = R"(#version 330 core
in vec4 v_color; in vec2 v_uv;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv) * v_color; })";

// Expects vertices already moved to world space. One view-projection matrix then serves every
// quad, which is what lets quads with different world matrices share a draw.
const char* kWorldVs = R"(#version 330 core
in vec3 a_pos; in vec4 a_color; in vec2 a_uv;
uniform mat4 u_vp; uniform vec2 u_half;
out vec4 v_color; out vec2 v_uv;
void main() {
  vec4 c = u_vp * vec4(a_pos, 1.0);
  gl_Position = vec4(c.x + c.w * u_half.x, -c.y + c.w * u_half.y, 2.0 * c.z - c.w, c.w);
  v_color = a_color;
  v_uv = a_uv;
})";

// Builds a linked program and leaves it in use, or returns 0 if linking fails. A compile error is
// only logged here; it then shows up as a failed link.
GLuint Program(d3d9::GlApi& g, const char* vs, const char* fs) {
  GLuint p = g.CreateProgram();
  for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
    GLuint sh = g.CreateShader(type);
    g.ShaderSource(sh, 1, &src, nullptr);
    g.CompileShader(sh);
    GLint ok = 0;
    g.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      g.GetShaderInfoLog(sh, sizeof log, nullptr, log);
      fprintf(stderr, "d3d9_bench: shader: %s\n", log);
    }
    g.AttachShader(p, sh);
    // The shader is still attached, so this only marks it; GL frees it together with the program.
    g.DeleteShader(sh);
  }
  // Slots have to be bound before linking to take effect. Names a program does not use are
  // ignored, so one list serves all programs, and the vertex layouts in Init can rely on 0
  // position, 1 normal, 2 colour, 3 texture coordinates.
  g.BindAttribLocation(p, 0, "a_pos");
  g.BindAttribLocation(p, 1, "a_normal");
  g.BindAttribLocation(p, 2, "a_color");
  g.BindAttribLocation(p, 3, "a_uv");
  g.BindFragDataLocation(p, 0, "o_color");
  g.LinkProgram(p);
  GLint ok = 0;
  g.GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    fprintf(stderr, "d3d9_bench: a program did not link\n");
    g.DeleteProgram(p);
    return 0;
  }
  // Uniform1i writes to the program in use. The sampler stays on unit 0 from then on, so drawing
  // only has to bind textures there.
  g.UseProgram(p);
  g.Uniform1i(g.GetUniformLocation(p, "u_tex"), 0);
  return p;
}

GLuint Texture(d3d9::GlApi& g, const Image& img, GLint wrap) {
  GLuint t = 0;
  g.GenTextures(1, &t);
  g.BindTexture(GL_TEXTURE_2D, t);
  // BGRA with the reversed packed type reads each 32-bit value as 0xAARRGGBB, whatever the byte
  // order of the machine.
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               img.argb.data());
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

// Row-vector matrices: r = a * b.
void Mul(const float a[16], const float b[16], float r[16]) {
  // r must be separate from a and b, since it is written while they are still being read. The left
  // matrix applies first: Mul(world, view) places the object and then moves it into view space.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
}

// With a buffer bound, GL takes the pointer argument as a byte offset into it.
const void* Off(size_t n) { return reinterpret_cast<const void*>(n); }

// The lit, fogged meshes from their static buffers.
void DrawMeshes(GlState& t, const Scene& s, const std::vector<MeshInstance>& meshes, GLuint vao, size_t indexCount) {
  d3d9::GlApi& g = t.g;
  const float half[2] = {1.0f / kWidth, 1.0f / kHeight};
  // Depth writes are not set here: both callers turn the depth mask on before their clear. Depth
  // testing and culling stay on afterwards, for the caller to switch off.
  g.Enable(GL_DEPTH_TEST);
  g.Enable(GL_CULL_FACE);
  // Direct3D culls counter-clockwise triangles. The shader's negated y reverses the winding, so
  // the ones to keep arrive counter-clockwise, which is GL's default front face.
  g.CullFace(GL_BACK);
  g.Disable(GL_BLEND);
  g.UseProgram(t.meshProg);
  g.Uniform2fv(t.mesh.half, 1, half);
  // Towards the light, in view space.
  float lx = s.lightDir[0], ly = s.lightDir[1], lz = s.lightDir[2];
  const float* v = s.view;
  // Only the 3 x 3 part of the view matrix turns the direction, as a direction has no position.
  // With an identity view, light falling along (0, -1, 0) becomes (0, 1, 0), and a normal pointing
  // up gets the full diffuse term. The scene's direction must not be zero, because the result is
  // divided by its length.
  float to[3] = {-(lx * v[0] + ly * v[4] + lz * v[8]), -(lx * v[1] + ly * v[5] + lz * v[9]),
                 -(lx * v[2] + ly * v[6] + lz * v[10])};
  float len = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
  for (float& c : to) c /= len;
  g.Uniform3fv(t.mesh.ldir, 1, to);
  g.Uniform4fv(t.mesh.ld, 1, s.lightDiffuse);
  g.Uniform4fv(t.mesh.la, 1, s.lightAmbient);
  // Unpacks 0xAARRGGBB: 0x00804020 gives red 128/255 = 0.502, green 0.251 and blue 0.125.
  float amb[4] = {((s.ambient >> 16) & 0xFF) / 255.0f, ((s.ambient >> 8) & 0xFF) / 255.0f,
                  (s.ambient & 0xFF) / 255.0f, 1};
  g.Uniform4fv(t.mesh.ambient, 1, amb);
  float fog[2] = {s.fogStart, s.fogEnd};
  g.Uniform2fv(t.mesh.fog, 1, fog);
  float fogColor[3] = {((s.fogColor >> 16) & 0xFF) / 255.0f, ((s.fogColor >> 8) & 0xFF) / 255.0f,
                       (s.fogColor & 0xFF) / 255.0f};
  g.Uniform3fv(t.mesh.fogColor, 1, fogColor);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, t.meshTex);
  g.BindVertexArray(vao);
  for (const MeshInstance& m : meshes) {
    float wv[16], wvp[16];
    Mul(m.world, s.view, wv);
    Mul(wv, s.proj, wvp);
    // No transpose is asked for: GL reads the row-vector matrix as columns, which turns it into
    // the matrix the shader needs for matrix * vector.
    g.UniformMatrix4fv(t.mesh.wvp, 1, GL_FALSE, wvp);
    g.UniformMatrix4fv(t.mesh.wv, 1, GL_FALSE, wv);
    // The world and view matrices only move and turn: the normal matrix is their 3 x 3 part.
    float nrm[9] = {wv[0], wv[1], wv[2], wv[4], wv[5], wv[6], wv[8], wv[9], wv[10]};
    g.UniformMatrix3fv(t.mesh.nrm, 1, GL_FALSE, nrm);
    g.Uniform4fv(t.mesh.matD, 1, m.diffuse);
    g.Uniform4fv(t.mesh.matA, 1, m.ambient);
    // The vertex array object remembers its index buffer, so the null pointer means offset 0 in
    // it.
    g.DrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
  }
}

}  // namespace

// Creating the context also makes it current, so all that follows goes to it, and the caller has
// to switch back to the device's context afterwards. On failure the objects made so far stay in
// st_ for Release.
bool GlRenderer::Init(SDL_Window* window, const Scene& s) {
  window_ = window;
  scene_ = &s;
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    fprintf(stderr, "d3d9_bench: no GL context: %s\n", SDL_GetError());
    return false;
  }
  context_ = ctx;
  st_ = new GlState;
  d3d9::GlApi& g = st_->g;
  if (!d3d9::LoadGlApi(&g)) return false;
  GlState& t = *st_;

  g.GenTextures(1, &t.color);
  g.BindTexture(GL_TEXTURE_2D, t.color);
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // The target keeps the default mipmapped minifying filter; limiting it to level 0 makes its
  // single level a complete texture.
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  g.GenRenderbuffers(1, &t.depth);
  g.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
  // Sixteen bits, like the D3DFMT_D16 depth buffer the device is created with, so both sides
  // resolve depth alike.
  g.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
  g.GenFramebuffers(1, &t.fbo);
  g.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (g.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    fprintf(stderr, "d3d9_bench: the GL frame buffer is incomplete\n");
    return false;
  }

  t.meshProg = Program(g, kMeshVs, kMeshFs);
  t.pointProg = Program(g, kPointVs, kPointFs);
  t.quadProg = Program(g, kQuadVs, kQuadFs);
  t.worldProg = Program(g, kWorldVs, kQuadFs);
  if (!t.meshProg || !t.pointProg || !t.quadProg || !t.worldProg) return false;
  auto U = [&](GLuint p, const char* n) { return g.GetUniformLocation(p, n); };
  // Filled by position, in the order the fields are declared in GlState.
  t.mesh = {U(t.meshProg, "u_wvp"), U(t.meshProg, "u_wv"),      U(t.meshProg, "u_nrm"),
            U(t.meshProg, "u_half"), U(t.meshProg, "u_ldir"),   U(t.meshProg, "u_ld"),
            U(t.meshProg, "u_la"),   U(t.meshProg, "u_ambient"), U(t.meshProg, "u_matD"),
            U(t.meshProg, "u_matA"), U(t.meshProg, "u_fog"),    U(t.meshProg, "u_fogColor")};
  t.point = {U(t.pointProg, "u_wvp"), U(t.pointProg, "u_wv"), U(t.pointProg, "u_half"), U(t.pointProg, "u_point"),
             U(t.pointProg, "u_pscale")};
  t.quadSize = U(t.quadProg, "u_size");
  t.worldVp = U(t.worldProg, "u_vp");
  t.worldHalf = U(t.worldProg, "u_half");

  // The wrap modes follow the device's sampler states: wrapping for meshes and the sky, clamping
  // for sprites and quads.
  t.meshTex = Texture(g, s.meshTexture, GL_REPEAT);
  t.pointTex = Texture(g, s.pointTexture, GL_CLAMP_TO_EDGE);
  for (int i = 0; i < 4; ++i) t.quadTex[i] = Texture(g, s.quadTextures[i], GL_CLAMP_TO_EDGE);

  // Meshes: static buffers.
  g.GenVertexArrays(1, &t.meshVao);
  // While this object is bound it records the attribute layout and the index buffer, so both have
  // to be set before the next BindVertexArray.
  g.BindVertexArray(t.meshVao);
  g.GenBuffers(1, &t.meshVbo);
  g.BindBuffer(GL_ARRAY_BUFFER, t.meshVbo);
  g.BufferData(GL_ARRAY_BUFFER, s.mesh.vertices.size() * sizeof(MeshVertex), s.mesh.vertices.data(),
               GL_STATIC_DRAW);
  g.GenBuffers(1, &t.meshIbo);
  g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.meshIbo);
  g.BufferData(GL_ELEMENT_ARRAY_BUFFER, s.mesh.indices.size() * 2, s.mesh.indices.data(), GL_STATIC_DRAW);
  g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(0));
  g.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(12));
  g.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(24));
  for (GLuint a : {0u, 1u, 3u}) g.EnableVertexAttribArray(a);

  // The sprite-queue frame's meshes: static buffers too.
  g.GenVertexArrays(1, &t.queueMeshVao);
  g.BindVertexArray(t.queueMeshVao);
  g.GenBuffers(1, &t.queueMeshVbo);
  g.BindBuffer(GL_ARRAY_BUFFER, t.queueMeshVbo);
  g.BufferData(GL_ARRAY_BUFFER, s.queueMesh.vertices.size() * sizeof(MeshVertex), s.queueMesh.vertices.data(),
               GL_STATIC_DRAW);
  g.GenBuffers(1, &t.queueMeshIbo);
  g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.queueMeshIbo);
  g.BufferData(GL_ELEMENT_ARRAY_BUFFER, s.queueMesh.indices.size() * 2, s.queueMesh.indices.data(),
               GL_STATIC_DRAW);
  g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(0));
  g.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(12));
  g.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Off(24));
  for (GLuint a : {0u, 1u, 3u}) g.EnableVertexAttribArray(a);

  // The queue's quads: a streaming vertex buffer and a static index buffer of two
  // triangles a quad, in fan order.
  g.GenVertexArrays(1, &t.worldVao);
  g.BindVertexArray(t.worldVao);
  g.GenBuffers(1, &t.worldVbo);
  g.BindBuffer(GL_ARRAY_BUFFER, t.worldVbo);
  std::vector<uint16_t> wi;
  for (size_t q = 0; q < s.worldQuads.size(); ++q) {
    // Indices are 16 bits wide, so the buffer can address at most 65536 / 4 = 16384 quads. Quad 2
    // starts at vertex 8 and gets 8, 9, 10 and 8, 10, 11.
    uint16_t b = uint16_t(q * 4);
    wi.insert(wi.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
  }
  g.GenBuffers(1, &t.worldIbo);
  g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.worldIbo);
  g.BufferData(GL_ELEMENT_ARRAY_BUFFER, wi.size() * 2, wi.data(), GL_STATIC_DRAW);
  g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldQuadVertex), Off(0));
  // A packed 0xAARRGGBB colour lies in little-endian memory as blue, green, red, alpha. GL_BGRA as
  // the size puts them back in order, and GL accepts it here only with normalisation on.
  g.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldQuadVertex), Off(12));
  g.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(WorldQuadVertex), Off(16));
  for (GLuint a : {0u, 2u, 3u}) g.EnableVertexAttribArray(a);

  // Sprays: one streaming buffer.
  g.GenVertexArrays(1, &t.pointVao);
  g.BindVertexArray(t.pointVao);
  g.GenBuffers(1, &t.pointVbo);
  g.BindBuffer(GL_ARRAY_BUFFER, t.pointVbo);
  g.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PointVertex), Off(0));
  g.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PointVertex), Off(12));
  for (GLuint a : {0u, 2u}) g.EnableVertexAttribArray(a);

  // Quads: a streaming vertex buffer and a static index buffer of two triangles a quad.
  g.GenVertexArrays(1, &t.quadVao);
  g.BindVertexArray(t.quadVao);
  g.GenBuffers(1, &t.quadVbo);
  g.BindBuffer(GL_ARRAY_BUFFER, t.quadVbo);
  std::vector<uint16_t> qi;
  for (uint16_t q = 0; q < s.quads.size(); ++q) {
    uint16_t b = uint16_t(q * 4);
    // The corners are in strip order, so the second triangle is 1, 3, 2: the swap gives it the
    // winding a strip would.
    qi.insert(qi.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)});
  }
  g.GenBuffers(1, &t.quadIbo);
  g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.quadIbo);
  g.BufferData(GL_ELEMENT_ARRAY_BUFFER, qi.size() * 2, qi.data(), GL_STATIC_DRAW);
  g.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), Off(0));
  g.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), Off(16));
  g.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), Off(20));
  for (GLuint a : {0u, 2u, 3u}) g.EnableVertexAttribArray(a);
  // Unbound so that a later index buffer binding cannot alter the last vertex array object.
  g.BindVertexArray(0);

  // Fixed conventions, as the device sets them.
  g.Enable(GL_PROGRAM_POINT_SIZE);
  // The frame buffer holds the picture upside down in GL's terms, so the sprite's lower edge there
  // is its top edge in the picture, and texture row 0 belongs to it.
  g.PointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  g.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  g.Disable(GL_DITHER);
  g.DepthFunc(GL_LEQUAL);
  // Set once, since both frames draw into the same fixed-size frame buffer; a new context would
  // start with the window's size.
  g.Viewport(0, 0, kWidth, kHeight);
  // GL keeps an error until it is read, so this one check covers all the calls above.
  return g.GetError() == GL_NO_ERROR;
}

// Does nothing without a context, which also covers a second call. It switches to its own context
// because GL deletes from whichever is current, and that context is gone at the end, so the caller
// has to make another current before further GL calls.
void GlRenderer::Release() {
  if (!context_) return;
  MakeCurrent();
  d3d9::GlApi& g = st_->g;
  // If the entry points could not be loaded there is nothing to delete, as Init makes its first
  // object only after loading them.
  if (g.DeleteTextures) {
    GlState& t = *st_;
    GLuint tex[] = {t.color, t.meshTex, t.pointTex, t.quadTex[0], t.quadTex[1], t.quadTex[2], t.quadTex[3]};
    g.DeleteTextures(7, tex);
    GLuint buf[] = {t.meshVbo, t.meshIbo, t.pointVbo, t.quadVbo, t.quadIbo,
                    t.queueMeshVbo, t.queueMeshIbo, t.worldVbo, t.worldIbo};
    g.DeleteBuffers(9, buf);
    GLuint vao[] = {t.meshVao, t.pointVao, t.quadVao, t.queueMeshVao, t.worldVao};
    g.DeleteVertexArrays(5, vao);
    for (GLuint p : {t.meshProg, t.pointProg, t.quadProg, t.worldProg}) g.DeleteProgram(p);
    g.DeleteRenderbuffers(1, &t.depth);
    g.DeleteFramebuffers(1, &t.fbo);
  }
  delete st_;
  st_ = nullptr;
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
}

void GlRenderer::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GlRenderer::Draw() {
  const Scene& s = *scene_;
  GlState& t = *st_;
  d3d9::GlApi& g = t.g;
  // Needs this renderer's context to be current; no drawing method switches to it.
  g.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  // Clear obeys the depth mask. With writes off, the last frame's depth would survive and hide
  // parts of this one.
  g.DepthMask(GL_TRUE);
  g.ClearColor(((s.clearColor >> 16) & 0xFF) / 255.0f, ((s.clearColor >> 8) & 0xFF) / 255.0f,
               (s.clearColor & 0xFF) / 255.0f, 1.0f);
  g.ClearDepth(1.0);
  g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float half[2] = {1.0f / kWidth, 1.0f / kHeight};
  DrawMeshes(*st_, s, s.meshes, st_->meshVao, s.mesh.indices.size());

  // Sprays, in one draw.
  g.Disable(GL_CULL_FACE);
  g.DepthMask(GL_FALSE);
  g.Enable(GL_BLEND);
  // The same factors serve colour and alpha, as in Direct3D when separate alpha blending is off.
  g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
  g.UseProgram(t.pointProg);
  float wvp[16];
  // The sprays have no world matrix of their own, so view times projection is the full transform
  // and the view matrix alone gives the eye distance.
  Mul(s.view, s.proj, wvp);
  g.UniformMatrix4fv(t.point.wvp, 1, GL_FALSE, wvp);
  g.UniformMatrix4fv(t.point.wv, 1, GL_FALSE, s.view);
  g.Uniform2fv(t.point.half, 1, half);
  float point[4] = {s.pointSize, 1.0f, 64.0f, float(kHeight)};
  g.Uniform4fv(t.point.point, 1, point);
  float pscale[3] = {s.pointScaleA, s.pointScaleB, s.pointScaleC};
  g.Uniform3fv(t.point.pscale, 1, pscale);
  g.BindTexture(GL_TEXTURE_2D, t.pointTex);
  t.pointScratch.clear();
  for (const auto& sys : s.pointSystems) t.pointScratch.insert(t.pointScratch.end(), sys.begin(), sys.end());
  g.BindVertexArray(t.pointVao);
  g.BindBuffer(GL_ARRAY_BUFFER, t.pointVbo);
  // Specifying the whole store anew each frame lets the driver hand out fresh memory instead of
  // waiting for the last frame's draw to finish reading.
  g.BufferData(GL_ARRAY_BUFFER, t.pointScratch.size() * sizeof(PointVertex), t.pointScratch.data(),
               GL_STREAM_DRAW);
  g.DrawArrays(GL_POINTS, 0, GLsizei(t.pointScratch.size()));

  // Quads: written into one buffer, one draw per run of one texture.
  g.Disable(GL_DEPTH_TEST);
  g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g.UseProgram(t.quadProg);
  float size[2] = {float(kWidth), float(kHeight)};
  g.Uniform2fv(t.quadSize, 1, size);
  t.quadScratch.clear();
  for (const Quad& q : s.quads) t.quadScratch.insert(t.quadScratch.end(), q.v, q.v + 4);
  g.BindVertexArray(t.quadVao);
  g.BindBuffer(GL_ARRAY_BUFFER, t.quadVbo);
  g.BufferData(GL_ARRAY_BUFFER, t.quadScratch.size() * sizeof(QuadVertex), t.quadScratch.data(), GL_STREAM_DRAW);
  size_t first = 0;
  // Only neighbours with the same texture are joined, because blending depends on draw order.
  // Textures 0, 0, 1, 0 give three draws, not two. With no quads the loop does not run.
  while (first < s.quads.size()) {
    size_t end = first;
    while (end < s.quads.size() && s.quads[end].texture == s.quads[first].texture) ++end;
    g.BindTexture(GL_TEXTURE_2D, t.quadTex[s.quads[first].texture]);
    // Six 2-byte indices a quad: a run starting at quad 2 begins at byte 2 * 6 * 2 = 24.
    g.DrawElements(GL_TRIANGLES, GLsizei((end - first) * 6), GL_UNSIGNED_SHORT, Off(first * 6 * 2));
    first = end;
  }
  g.BindVertexArray(0);
  g.Disable(GL_BLEND);
  g.DepthMask(GL_TRUE);
}

// Follows the device's order of sky, meshes and blended quads, and starts by clearing the same
// frame buffer that Draw uses, so each frame replaces the other.
void GlRenderer::DrawQueue() {
  const Scene& s = *scene_;
  GlState& t = *st_;
  d3d9::GlApi& g = t.g;
  g.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  g.DepthMask(GL_TRUE);
  g.ClearColor(((s.clearColor >> 16) & 0xFF) / 255.0f, ((s.clearColor >> 8) & 0xFF) / 255.0f,
               (s.clearColor & 0xFF) / 255.0f, 1.0f);
  g.ClearDepth(1.0);
  g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The sky: the 2D program, one quad.
  g.Disable(GL_DEPTH_TEST);
  g.Disable(GL_CULL_FACE);
  g.Disable(GL_BLEND);
  g.UseProgram(t.quadProg);
  float size[2] = {float(kWidth), float(kHeight)};
  g.Uniform2fv(t.quadSize, 1, size);
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, t.meshTex);
  g.BindVertexArray(t.quadVao);
  g.BindBuffer(GL_ARRAY_BUFFER, t.quadVbo);
  // Borrows the 2D quads' buffer, replacing its contents with four vertices; Draw uploads its own
  // quads again before using it. The six indices come from the buffer Init built for the 2D quads,
  // so the scene needs at least one of those.
  g.BufferData(GL_ARRAY_BUFFER, sizeof s.sky.v, s.sky.v, GL_STREAM_DRAW);
  g.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);

  // Depth writes are still on from the clear, and the sky wrote no depth, so the meshes are tested
  // against the cleared value of 1.
  DrawMeshes(t, s, s.queueMeshes, t.queueMeshVao, s.queueMesh.indices.size());

  // The quads: moved into world space here, one buffer, one draw per texture run.
  g.Disable(GL_CULL_FACE);
  g.DepthMask(GL_FALSE);
  g.Enable(GL_BLEND);
  g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g.UseProgram(t.worldProg);
  float vp[16];
  Mul(s.view, s.proj, vp);
  g.UniformMatrix4fv(t.worldVp, 1, GL_FALSE, vp);
  const float half[2] = {1.0f / kWidth, 1.0f / kHeight};
  g.Uniform2fv(t.worldHalf, 1, half);
  t.worldScratch.clear();
  for (const WorldQuad& q : s.worldQuads)
    for (const WorldQuadVertex& v : q.v) {
      const float* m = q.world;
      // The copy carries colour and texture coordinates along. The sums read from v, not w, so a
      // coordinate already moved does not feed into the next one.
      WorldQuadVertex w = v;
      // A row vector times the matrix with w taken as 1: an identity matrix with m[12] = 5 moves x
      // = 1 to 6. The fourth column is not read, so world matrices must not contain a projection.
      w.x = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
      w.y = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
      w.z = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
      t.worldScratch.push_back(w);
    }
  g.BindVertexArray(t.worldVao);
  g.BindBuffer(GL_ARRAY_BUFFER, t.worldVbo);
  g.BufferData(GL_ARRAY_BUFFER, t.worldScratch.size() * sizeof(WorldQuadVertex), t.worldScratch.data(),
               GL_STREAM_DRAW);
  size_t first = 0;
  // The runs work as in Draw. Quads with different world matrices still join here, since their
  // placement is already in the vertices.
  while (first < s.worldQuads.size()) {
    size_t end = first;
    while (end < s.worldQuads.size() && s.worldQuads[end].texture == s.worldQuads[first].texture) ++end;
    g.BindTexture(GL_TEXTURE_2D, t.quadTex[s.worldQuads[first].texture]);
    g.DrawElements(GL_TRIANGLES, GLsizei((end - first) * 6), GL_UNSIGNED_SHORT, Off(first * 6 * 2));
    first = end;
  }
  g.BindVertexArray(0);
  g.Disable(GL_BLEND);
  g.DepthMask(GL_TRUE);
}

void GlRenderer::Finish() { st_->g.Finish(); }

void GlRenderer::Present() {
  d3d9::GlApi& g = st_->g;
  int dw = 0, dh = 0;
  // The drawable size is in pixels and can differ from the fixed frame size, in which case the
  // blit scales.
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  g.BindFramebuffer(GL_READ_FRAMEBUFFER, st_->fbo);
  g.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  g.DrawBuffer(GL_BACK);
  // The destination runs from dh down to 0, which turns the picture over: row 0 of the frame
  // buffer, its top row, goes to the top of the window. At equal sizes nearest filtering copies
  // pixels exactly.
  g.BlitFramebuffer(0, 0, kWidth, kHeight, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                    (dw == kWidth && dh == kHeight) ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  // Puts both the read and the draw binding back on the renderer's own frame buffer.
  g.BindFramebuffer(GL_FRAMEBUFFER, st_->fbo);
}

// Needs this renderer's context to be current. Rows come out top-down without a flip because the
// shaders store the picture that way, and the pixel format gives 0xAARRGGBB, so the image lines up
// with the device's for comparison.
Image GlRenderer::ReadBack() {
  d3d9::GlApi& g = st_->g;
  Image img{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
  g.BindFramebuffer(GL_READ_FRAMEBUFFER, st_->fbo);
  g.ReadBuffer(GL_COLOR_ATTACHMENT0);
  g.PixelStorei(GL_PACK_ALIGNMENT, 4);
  g.ReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, img.argb.data());
  return img;
}

}  // namespace bench
