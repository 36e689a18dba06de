// The two renderers of the busy frame: through our Direct3D 9 device, and by direct GL calls
// on a context of its own on the same window.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9.h"
#include "scene.h"

struct SDL_Window;

namespace bench {

class DeviceRenderer {
 public:
  // Makes the scene's textures and buffers on the device; false after one stderr line.
  bool Init(IDirect3DDevice9* dev, const Scene& scene);
  void Release();
  // One frame: Clear, BeginScene, the meshes, the sprays, the quads, EndScene. It does not
  // present and does not wait for the GL work.
  void Draw();
  // The sprite-queue frame: Clear, BeginScene, the sky, the meshes, the quads, EndScene.
  void DrawQueue();
  // The back buffer (lockable).
  Image ReadBack();

 private:
  IDirect3DDevice9* dev_ = nullptr;
  const Scene* scene_ = nullptr;
  IDirect3DTexture9* meshTexture_ = nullptr;
  IDirect3DTexture9* pointTexture_ = nullptr;
  IDirect3DTexture9* quadTextures_[4] = {};
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  IDirect3DVertexBuffer9* queueVb_ = nullptr;
  IDirect3DIndexBuffer9* queueIb_ = nullptr;
  void DrawMeshes(const std::vector<MeshInstance>& meshes, const Mesh& mesh, IDirect3DVertexBuffer9* vb,
                  IDirect3DIndexBuffer9* ib);
};

struct GlState;  // the GL objects, in gl_renderer.cpp

class GlRenderer {
 public:
  // Creates its own OpenGL 3.3 core context on the window and leaves it current; false after
  // one stderr line.
  bool Init(SDL_Window* window, const Scene& scene);
  void Release();
  // Makes this renderer's context current.
  void MakeCurrent();
  // The same frame as DeviceRenderer::Draw, into a 640 x 480 colour texture with a 16-bit
  // depth buffer, as the device's back buffer is.
  void Draw();
  // The sprite-queue frame as a careful GL renderer draws it: static mesh buffers, the quads
  // moved into world space on the CPU, written into one buffer, one draw per texture run.
  void DrawQueue();
  // Waits for the GL work: glFinish.
  void Finish();
  // Blits the frame to the window and swaps, as the device's Present does.
  void Present();
  Image ReadBack();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  const Scene* scene_ = nullptr;
  GlState* st_ = nullptr;
};

}  // namespace bench
