// The GL layer of the device: it owns the context and every GL object, caches the GL state
// it last set and applies only what differs. The facade (device*.cpp, resources.cpp) never
// calls GL itself; it describes what it wants in these terms.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ffp.h"
#include "formats.h"
#include "gl_api.h"

struct SDL_Window;

namespace d3d9 {

constexpr uint32_t kMaxUnits = 8;

struct RasterState {
  bool blend = false;
  GLenum srcRGB = GL_ONE, dstRGB = GL_ZERO, srcA = GL_ONE, dstA = GL_ZERO;
  GLenum eqRGB = GL_FUNC_ADD, eqA = GL_FUNC_ADD;
  uint32_t blendColor = 0xFFFFFFFF;  // D3DCOLOR
  bool depthTest = false, depthWrite = true;
  GLenum depthFunc = GL_LEQUAL;
  bool cull = false;
  GLenum cullFace = GL_BACK;
  bool stencil = false;
  GLenum stencilFunc = GL_ALWAYS;
  GLint stencilRef = 0;
  GLuint stencilMask = 0xFFFFFFFF, stencilWriteMask = 0xFFFFFFFF;
  GLenum stencilFail = GL_KEEP, stencilZFail = GL_KEEP, stencilPass = GL_KEEP;
  uint8_t colorMask = 0xF;  // D3DCOLORWRITEENABLE bits
  GLenum polygonMode = GL_FILL;
  bool dither = false;
  int32_t vpX = 0, vpY = 0, vpW = 0, vpH = 0;
  float minZ = 0.0f, maxZ = 1.0f;

  bool operator==(const RasterState&) const = default;
};

struct SamplerDesc {
  GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
  float lodBias = 0.0f, minLod = 0.0f;
  uint32_t border = 0;  // D3DCOLOR
  bool operator==(const SamplerDesc&) const = default;
};

struct Program {
  GLuint id = 0;
  GLint loc[kUniformCount] = {};
  uint64_t uniformSerial = ~0ull;  // the device's uniform serial last uploaded
  // The values last sent to each uniform (the largest is 8 lights of 4 floats): a value
  // that is the same again is not sent.
  float sent[kUniformCount][32] = {};
  bool known[kUniformCount] = {};
  // Whether uniform u must be sent: the program reads it and v (bytes long) differs from
  // what it holds; when so, v becomes what it holds.
  bool Changed(Uniform u, const void* v, size_t bytes) {
    if (loc[u] < 0) return false;
    if (known[u] && memcmp(sent[u], v, bytes) == 0) return false;
    memcpy(sent[u], v, bytes);
    known[u] = true;
    return true;
  }
};

// Where a draw goes: a colour texture level or the back buffer's texture, and a depth
// renderbuffer (0 for none).
struct TargetBinding {
  GLuint colorTex = 0;
  GLint colorLevel = 0;
  GLuint depthRb = 0;
  bool depthHasStencil = false;
  bool operator==(const TargetBinding&) const = default;
};

class GlContext {
 public:
  // Creates the context on the window and loads the entry points; false after one stderr
  // line naming the reason.
  bool Create(SDL_Window* window);
  void Destroy();
  ~GlContext() { Destroy(); }

  void Apply(const RasterState& s);
  void BindTargets(const TargetBinding& t);
  Program* UseProgram(const FfKey& key);
  void BindTexture(uint32_t unit, GLuint texture);
  void SetSampler(uint32_t unit, const SamplerDesc& s);

  // Clears a rectangle (rows top-down) of the bound targets, whatever the masks.
  void ClearRect(int32_t x, int32_t y, int32_t w, int32_t h, GLbitfield mask, const float rgba[4],
                 float depth, uint32_t stencil);

  // Vertex input: a buffer and the layout, its first vertex at baseOffset. Each buffer,
  // layout and stride has its own vertex array object, specified once; an offset that is a
  // whole number of vertices shares the object of offset 0 and is returned as the vertex
  // number the draw adds to its first vertex (or base vertex).
  GLint SetVertexInput(GLuint buffer, size_t baseOffset, uint32_t stride, const FvfLayout& layout);
  // Vertex array objects made so far and still alive.
  size_t vertexArrayCount() const { return vertexArrays_.size(); }
  // Streamed data goes into two rings (vertices, indices), written at increasing offsets
  // through unsynchronised maps: a draw never waits for an earlier one, and nothing is
  // allocated until a ring is full, when its storage is orphaned and writing starts again
  // at 0. Each returns the offset of the data in its ring, a multiple of align.
  size_t StreamVertices(const void* data, size_t bytes, size_t align);
  size_t StreamIndices(const void* data, size_t bytes);  // also binds the index ring
  GLuint streamVertexBuffer() const { return vertexRing_.buffer; }
  // The index buffer of the bound vertex array object.
  void BindIndexBuffer(GLuint buffer);
  // Times a ring's storage was orphaned (full, or grown for a larger draw).
  uint64_t ringWraps() const { return vertexRing_.wraps + indexRing_.wraps; }

  // Objects.
  GLuint NewTexture(const FormatInfo& f, uint32_t width, uint32_t height, uint32_t levels);
  void UploadTexture(GLuint texture, const FormatInfo& f, uint32_t level, uint32_t x, uint32_t y,
                     uint32_t w, uint32_t h, uint32_t rowPixels, const void* data);
  void DeleteTexture(GLuint texture);
  // Reads a whole level back in the format's own memory layout (rows packed), the reverse
  // of UploadTexture.
  void DownloadTexture(GLuint texture, const FormatInfo& f, uint32_t level, void* data);
  GLuint NewRenderbuffer(GLenum internalFormat, uint32_t width, uint32_t height);
  void DeleteRenderbuffer(GLuint rb);
  GLuint NewBuffer(GLenum target, size_t bytes);
  void UploadBuffer(GLuint buffer, size_t offset, size_t bytes, const void* data);
  void DeleteBuffer(GLuint buffer);

  // Reads a rectangle (rows top-down) of a colour texture level as BGRA bytes.
  void ReadTexture(GLuint texture, GLint level, int32_t x, int32_t y, int32_t w, int32_t h,
                   uint32_t rowPixels, void* bgra);
  // Presents: the colour texture (w x h) scaled onto the window's drawable, then swaps.
  // Copies level 0 of `from` into `to` (both at least w x h), on the GPU.
  void CopyTexture(GLuint from, GLuint to, int32_t w, int32_t h);
  void PresentTexture(GLuint texture, int32_t w, int32_t h);
  // The end of a scene: its work is handed to the renderer, and the caller waits until the
  // scene before it has been drawn. Work queued and never waited for (a caller that draws
  // frames without presenting them, or one that runs ahead of the renderer) would otherwise
  // pile up in the renderer without bound; one scene drawn while the next is built is kept.
  void SceneDone();
  SDL_Window* Window() const { return window_; }

 private:
  void ForgetTargets();
  struct Ring {
    GLuint buffer = 0;
    GLenum target = GL_ARRAY_BUFFER;
    size_t size = 0, head = 0;
    uint64_t wraps = 0;
  };
  size_t RingWrite(Ring& r, const void* data, size_t bytes, size_t align);
  struct VertexArrayKey {
    GLuint buffer;
    uint32_t offset, stride;
    DWORD fvf;
    bool operator==(const VertexArrayKey&) const = default;
  };
  struct VertexArrayKeyHash {
    size_t operator()(const VertexArrayKey& k) const {
      uint64_t h = (uint64_t(k.buffer) << 32 | k.fvf) * 0x9E3779B97F4A7C15ull;
      return static_cast<size_t>(h ^ (uint64_t(k.offset) << 20 | k.stride) * 0xC2B2AE3D27D4EB4Full);
    }
  };
  struct VertexArray {
    GLuint id = 0;
    GLuint elementBuffer = 0;  // its index buffer binding
  };
  void BindVertexArray(VertexArray* v);
  void DeleteVertexArrays();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  RasterState applied_;
  TargetBinding targets_;
  GLuint fbo_ = 0, readFbo_ = 0, copyFbo_ = 0;
  GLsync lastScene_ = nullptr;  // the fence after the latest scene handed on
  Ring vertexRing_, indexRing_;
  GLuint arrayBuffer_ = 0;
  // The object bound when none of the draws' is: uploads and index buffer creation.
  VertexArray defaultArray_;
  VertexArray* boundArray_ = &defaultArray_;
  std::unordered_map<VertexArrayKey, VertexArray, VertexArrayKeyHash> vertexArrays_;
  GLuint units_[kMaxUnits] = {};
  GLuint samplers_[kMaxUnits] = {};
  SamplerDesc samplerDesc_[kMaxUnits];
  bool samplerSet_[kMaxUnits] = {};
  GLuint currentProgram_ = 0;
  FfKey lastKey_{};
  Program* lastProgram_ = nullptr;  // the program of lastKey_
  std::unordered_map<FfKey, std::unique_ptr<Program>, FfKeyHash> programs_;
};

}  // namespace d3d9
