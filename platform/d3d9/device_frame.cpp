// The device's frame: resources, render targets, scenes, clears, Present, Reset and the
// loss of the device that only the test driver brings about.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "device.h"
#include "plat.h"

namespace d3d9 {

// Resources are created only after their arguments pass a chain of checks, and drawing reaches the
// screen through targets that the device binds. Draws queue up in a batch, and target changes,
// EndScene, Clear, Present and Reset flush it first, so that queued draws land on the surfaces and
// in the order the caller meant. Present either shows the back buffer or, during a staged loss,
// counts the frame and returns an error. lostRemaining_, notReset_ and lossReported_ carry that
// loss between Present, TestCooperativeLevel and Reset, and a successful Reset ends it.
#define FAIL(call, ...) (plat::LogFailure(call, __VA_ARGS__), D3DERR_INVALIDCALL)

namespace {
constexpr UINT kMaxTextureSize = 8192;
// 256u << 20 is 268435456 bytes. A longer buffer fails as out of video memory, not as an invalid
// call.
constexpr UINT kMaxBufferBytes = 256u << 20;

// Counts the mip levels down to 1 x 1, the base level included. The longer side decides: 300 x 20
// runs through widths 300, 150, 75, 37, 18, 9, 4, 2 and 1, which makes 9 levels, while the height
// stays at 1 once it gets there.
UINT FullChain(UINT w, UINT h) {
  UINT levels = 1;
  while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++levels;
  return levels;
}
}  // namespace

// The order of the tests gives the caller two phases: while lostRemaining_ is above 0 a Reset
// would be refused, so the answer is to wait; after that notReset_ alone remains and asks for a
// Reset.
HRESULT Device::TestCooperativeLevel() {
  if (lostRemaining_ > 0) return D3DERR_DEVICELOST;
  if (notReset_) return D3DERR_DEVICENOTRESET;
  return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** out) {
  if (!out) return FAIL("GetDirect3D", "null result pointer");
  // The reference taken here belongs to the caller, who must release it.
  parent_->AddRef();
  *out = parent_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return FAIL("GetDeviceCaps", "null caps pointer");
  FillCaps(caps, type_);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0) return FAIL("GetDisplayMode", "swap chain %u (there is one)", swapChain);
  return parent_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return FAIL("GetCreationParameters", "null result pointer");
  *p = D3DDEVICE_CREATION_PARAMETERS{D3DADAPTER_DEFAULT, type_, focus_, flags_};
  return D3D_OK;
}

// The caller gets a counted reference. Reset refuses to run while callerRefs() on the back buffer
// is above zero, so it has to be released before then.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  if (!out) return FAIL("GetBackBuffer", "null result pointer");
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
    return FAIL("GetBackBuffer", "swap chain %u, buffer %u, type %u: there is one mono back buffer", swapChain, index,
                static_cast<unsigned>(type));
  backBuffer_->AddRef();
  *out = backBuffer_;
  return D3D_OK;
}

// ---------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE* shared) {
  // The name is shared by each failure below. The result pointer is cleared right after its own
  // null test, so a call that fails later leaves null there and not a stale pointer.
  const char* call = "CreateTexture";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (shared) return FAIL(call, "shared resources are not supported");
  if (w == 0 || h == 0 || w > kMaxTextureSize || h > kMaxTextureSize)
    return FAIL(call, "%u x %u (sides from 1 to %u)", w, h, kMaxTextureSize);
  const FormatInfo* f = FindFormat(format);
  if (!f || f->depth) return FAIL(call, "%s is not a texture format of this device", FormatName(format));
  // The mask leaves only the bits outside the two supported ones, so one unknown bit is enough to
  // refuse the call, even beside a supported one.
  if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC))
    return FAIL(call, "usage 0x%x (0, D3DUSAGE_RENDERTARGET and D3DUSAGE_DYNAMIC are supported)", usage);
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return FAIL(call, "pool %u is not supported", static_cast<unsigned>(pool));
  // Being a known colour format is not enough for a target: the format table must also mark it as
  // renderTarget.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f->renderTarget))
    return FAIL(call, "a render-target texture needs the default pool and a render-target format (%s)",
                FormatName(format));
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
    return FAIL(call, "a dynamic texture cannot be managed");
  UINT full = FullChain(w, h);
  // Zero levels asks for the full chain. This has to come before the limit test, which then sees
  // the real count: 256 x 256 with 0 becomes 9, and an explicit 10 is refused.
  if (levels == 0) levels = full;
  if (levels > full) return FAIL(call, "%u levels for %u x %u (at most %u)", levels, w, h, full);
  *out = new Texture(this, *f, w, h, levels, usage, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE* shared) {
  const char* call = "CreateVertexBuffer";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (shared) return FAIL(call, "shared resources are not supported");
  if (length == 0) return FAIL(call, "a buffer of 0 bytes");
  if (length > kMaxBufferBytes) {
    // Logged by hand because FAIL would return D3DERR_INVALIDCALL, and this failure has its own
    // code.
    plat::LogFailure(call, "%u bytes (at most %u)", length, kMaxBufferBytes);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                D3DUSAGE_POINTS))
    return FAIL(call, "usage 0x%x is not supported", usage);
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return FAIL(call, "pool %u is not supported", static_cast<unsigned>(pool));
  FvfLayout layout;
  if (fvf) {
    // The layout is decoded only to check the request: a nonzero FVF must be one DecodeFvf
    // accepts, and the buffer must hold at least one whole vertex of it. An FVF of 0 skips both
    // tests.
    if (const char* why = DecodeFvf(fvf, &layout)) return FAIL(call, "FVF 0x%x: %s", fvf, why);
    if (length < layout.size) return FAIL(call, "%u bytes hold no vertex of FVF 0x%x", length, fvf);
  }
  *out = new VertexBuffer(this, length, usage, D3DFMT_VERTEXDATA, fvf, pool, false);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared) {
  const char* call = "CreateIndexBuffer";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (shared) return FAIL(call, "shared resources are not supported");
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
    return FAIL(call, "%s is not an index format", FormatName(format));
  // The least length is one index, 4 bytes for 32-bit and 2 for 16-bit, which also rules out a
  // length of 0.
  if (length < (format == D3DFMT_INDEX32 ? 4u : 2u)) return FAIL(call, "a buffer of %u bytes", length);
  if (length > kMaxBufferBytes) {
    plat::LogFailure(call, "%u bytes (at most %u)", length, kMaxBufferBytes);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                D3DUSAGE_POINTS))
    return FAIL(call, "usage 0x%x is not supported", usage);
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
    return FAIL(call, "pool %u is not supported", static_cast<unsigned>(pool));
  *out = new IndexBuffer(this, length, usage, format, 0, pool, true);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                   BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
  const char* call = "CreateRenderTarget";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (shared) return FAIL(call, "shared resources are not supported");
  if (ms != D3DMULTISAMPLE_NONE || quality != 0) return FAIL(call, "multisampling is not supported");
  if (w == 0 || h == 0 || w > kMaxTextureSize || h > kMaxTextureSize) return FAIL(call, "%u x %u", w, h);
  const FormatInfo* f = FindFormat(format);
  // The depth test of CreateTexture is not needed here, because the renderTarget flag decides
  // alone.
  if (!f || !f->renderTarget) return FAIL(call, "%s is not a render-target format", FormatName(format));
  *out = new Surface(this, Surface::Kind::RenderTarget, *f, w, h, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                     lockable != 0, nullptr, 0);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                          BOOL discard, IDirect3DSurface9** out, HANDLE* shared) {
  const char* call = "CreateDepthStencilSurface";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (shared) return FAIL(call, "shared resources are not supported");
  if (ms != D3DMULTISAMPLE_NONE || quality != 0) return FAIL(call, "multisampling is not supported");
  if (w == 0 || h == 0 || w > kMaxTextureSize || h > kMaxTextureSize) return FAIL(call, "%u x %u", w, h);
  const FormatInfo* f = FindFormat(format);
  if (!f || !f->depth) return FAIL(call, "%s is not a depth format of this device", FormatName(format));
  *out = new Surface(this, Surface::Kind::DepthStencil, *f, w, h, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false,
                     nullptr, 0);
  return D3D_OK;
}

// ---------------------------------------------------------------- render targets

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* s) {
  if (index != 0) return FAIL("SetRenderTarget", "render target %u (the device has one)", index);
  // The cast yields null for a surface of another class, and a null argument is kept as null, so
  // the next test refuses both: target 0 can be replaced but never taken away.
  Surface* surface = s ? dynamic_cast<Surface*>(s) : nullptr;
  if (!surface || surface->device() != this)
    return FAIL("SetRenderTarget", "render target 0 must be a surface of this device");
  D3DSURFACE_DESC d;
  surface->GetDesc(&d);
  if (!(d.Usage & D3DUSAGE_RENDERTARGET) || surface->isDepth())
    return FAIL("SetRenderTarget", "the surface was not made as a render target");
  // Must precede the switch, since the flush inside it sends the queued draws to the target they
  // were issued for.
  Changing();
  // Setting the target that is already bound leaves the binding alone, but the viewport below is
  // still reset.
  if (surface != renderTarget_) {
    surface->BindTarget();
    renderTarget_->UnbindTarget();
    renderTarget_ = surface;
  }
  // Setting a render target resets the viewport to all of it.
  st_.viewport = D3DVIEWPORT9{0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (!out) return FAIL("GetRenderTarget", "null result pointer");
  if (index != 0) {
    *out = nullptr;
    // Logged by hand, since an index without a target answers D3DERR_NOTFOUND and not the code
    // FAIL gives.
    plat::LogFailure("GetRenderTarget", "render target %u (the device has one)", index);
    return D3DERR_NOTFOUND;
  }
  renderTarget_->AddRef();
  *out = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* s) {
  Surface* surface = nullptr;
  // Null is allowed here, unlike for the render target, and takes the depth buffer away. Clear
  // then refuses the depth and stencil flags.
  if (s) {
    surface = dynamic_cast<Surface*>(s);
    if (!surface || surface->device() != this || !surface->isDepth())
      return FAIL("SetDepthStencilSurface", "not a depth-stencil surface of this device");
  }
  // No change means no flush, so setting the same surface again does not break up a batch.
  if (surface == depthStencil_) return D3D_OK;
  Changing();
  if (surface) surface->BindTarget();
  if (depthStencil_) depthStencil_->UnbindTarget();
  depthStencil_ = surface;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (!out) return FAIL("GetDepthStencilSurface", "null result pointer");
  *out = depthStencil_;
  // With no surface set the result pointer already holds null, and there is nothing to add a
  // reference to.
  if (!depthStencil_) {
    plat::LogFailure("GetDepthStencilSurface", "no depth-stencil surface is set");
    return D3DERR_NOTFOUND;
  }
  depthStencil_->AddRef();
  return D3D_OK;
}

// ---------------------------------------------------------------- scenes and clears

HRESULT Device::BeginScene() {
  // Scenes do not nest, so a second begin fails and leaves the first scene open.
  if (inScene_) return FAIL("BeginScene", "a scene has already begun");
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return FAIL("EndScene", "no scene has begun");
  // The draws still queued belong to this scene, so they go out before SceneDone.
  FlushBatch();
  glc_.SceneDone();
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  const char* call = "Clear";
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return FAIL(call, "flags 0x%x", flags);
  if (count > 0 && !rects) return FAIL(call, "%u rectangles but no array", count);
  if ((flags & D3DCLEAR_ZBUFFER) && !depthStencil_) return FAIL(call, "no depth buffer to clear");
  // A depth surface whose format has no stencil bits fails here too, not only a missing surface.
  if ((flags & D3DCLEAR_STENCIL) && !(depthStencil_ && depthStencil_->format().stencil))
    return FAIL(call, "no stencil buffer to clear");
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused as
  // well. Without the depth flag z is not checked.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return FAIL(call, "depth %g is not in 0 to 1", z);
  // Draws issued before the clear must reach the target before it, or they would appear on top of
  // the cleared area.
  FlushBatch();
  BindTargets();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  // D3DCOLOR packs its bytes as ARGB from the top. For example 0x80FF0000 gives red 1, green 0,
  // blue 0 and alpha 128 / 255, about 0.5.
  float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                   (color >> 24) / 255.0f};
  // Only inside the viewport, and inside each rectangle given.
  LONG vx0 = st_.viewport.X, vy0 = st_.viewport.Y, vx1 = vx0 + st_.viewport.Width, vy1 = vy0 + st_.viewport.Height;
  // With a count of 0 the array is ignored and the whole viewport is cleared.
  if (count == 0 || !rects) {
    glc_.ClearRect(vx0, vy0, vx1 - vx0, vy1 - vy0, mask, rgba, z, stencil);
    return D3D_OK;
  }
  for (DWORD i = 0; i < count; ++i) {
    // Each rectangle is intersected with the viewport. With a viewport at (100, 50) of 200 x 100,
    // a rectangle from (0, 0) to (150, 100) becomes (100, 50) to (150, 100), so 50 x 50 pixels are
    // cleared.
    LONG x0 = std::max(rects[i].x1, vx0), y0 = std::max(rects[i].y1, vy0);
    LONG x1 = std::min(rects[i].x2, vx1), y1 = std::min(rects[i].y2, vy1);
    glc_.ClearRect(x0, y0, x1 - x0, y1 - y0, mask, rgba, z, stencil);
  }
  return D3D_OK;
}

// ---------------------------------------------------------------- Present and Reset

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const void* dirty) {
  if (src || dst || override || dirty)
    return FAIL("Present", "only Present(NULL, NULL, NULL, NULL) is supported");
  FlushBatch();
  // The frame being presented is FrameCount() + 1. loseTriggered_ makes the staged loss happen
  // once: without it the >= would hold on each later frame and the device would be lost again
  // after every Reset.
  if (loseAtFrame_ && !loseTriggered_ && plat::FrameCount() + 1 >= loseAtFrame_) {
    loseTriggered_ = true;
    lostRemaining_ = loseCount_;
    notReset_ = true;
  }
  if (lostRemaining_ > 0 || notReset_) {
    // A lost frame is not shown, but it still counts and is paced, so that the run goes
    // on to its end whatever the caller does about the loss. The loss is told once; a
    // Reset that cannot succeed says why itself.
    if (!lossReported_)
      plat::LogFailure("Present", lostRemaining_ > 0 ? "the device is lost (STARGLADE_LOSE_DEVICE)"
                                                     : "the device is lost until Reset succeeds");
    lossReported_ = true;
    // The frame that triggers the loss is counted too. With a count of 3, three Presents bring it
    // from 3 to 0; from then on only notReset_ keeps the device from showing frames.
    if (lostRemaining_ > 0) --lostRemaining_;
    plat::FrameDone();
    return D3DERR_DEVICELOST;
  }
  int w = static_cast<int>(backBuffer_->width()), h = static_cast<int>(backBuffer_->height());
  if (plat::WantFrameShot()) {
    // Four bytes a pixel. The size_t comes first so that the product is not computed in int.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    glc_.ReadTexture(backBuffer_->colorTexture(), 0, 0, 0, w, h, w, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) {
      std::swap(pixels[i], pixels[i + 2]);  // BGRA to RGBA
      // A format without alpha has no meaningful fourth byte, so the picture is made opaque.
      if (!backBuffer_->format().hasAlpha) pixels[i + 3] = 255;
    }
    plat::SaveFrameShot(w, h, pixels.data());
  }
  if (plat::WantLastFrameShot()) KeepLastFrame(w, h);
  glc_.PresentTexture(backBuffer_->colorTexture(), w, h);
  plat::FrameDone();
  return D3D_OK;
}

// A copy of the frame being shown, on the GPU: which frame is the last is known only at the
// end, and by then the back buffer may hold a frame that was begun but never shown.
void Device::KeepLastFrame(int w, int h) {
  // The copy is kept from frame to frame and made anew only when the back buffer has changed size.
  if (lastFrame_ && (lastFrameWidth_ != w || lastFrameHeight_ != h)) {
    glc_.DeleteTexture(lastFrame_);
    lastFrame_ = 0;
  }
  if (!lastFrame_) {
    lastFrame_ = glc_.NewTexture(backBuffer_->format(), uint32_t(w), uint32_t(h), 1);
    lastFrameWidth_ = w;
    lastFrameHeight_ = h;
  }
  lastFrameAlpha_ = backBuffer_->format().hasAlpha;
  glc_.CopyTexture(backBuffer_->colorTexture(), lastFrame_, w, h);
  // FrameDone has not run yet for this frame, so its number is one above the count.
  lastFrameNumber_ = plat::FrameCount() + 1;
  // Saved when the device goes, or when the program ends with the device still held.
  plat::SetLastFrameSaver([] {
    // The saver captures nothing and goes through live, which the destructor clears, so a call
    // after the device is gone does nothing.
    if (Device::live) Device::live->SaveLastFrame();
  });
}

// Runs from the destructor or from the saver, whichever is first. It reads through glc_, so it has
// to run before glc_ is destroyed.
void Device::SaveLastFrame() {
  // Zero means that no frame was kept or that it has been saved already, which makes a second call
  // harmless.
  if (!lastFrame_) return;
  const int w = lastFrameWidth_, h = lastFrameHeight_;
  if (plat::WantLastFrameShot()) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    glc_.ReadTexture(lastFrame_, 0, 0, 0, w, h, w, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) {
      std::swap(pixels[i], pixels[i + 2]);  // BGRA to RGBA
      if (!lastFrameAlpha_) pixels[i + 3] = 255;
    }
    plat::SaveLastFrameShot(lastFrameNumber_, w, h, pixels.data());
  }
  glc_.DeleteTexture(lastFrame_);
  lastFrame_ = 0;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return FAIL("Reset", "null present parameters");
  // Still lost: the documented answer to try again later, not a fault of the call.
  if (lostRemaining_ > 0) return D3DERR_DEVICELOST;
  if (const char* why = CheckPresentParameters(*pp)) {
    // A failed Reset leaves the device unusable even if it was working before:
    // TestCooperativeLevel reports D3DERR_DEVICENOTRESET and Present fails until a later Reset
    // succeeds.
    notReset_ = true;
    return FAIL("Reset", "%s", why);
  }
  // Queued draws still refer to the current bindings and surfaces, which are torn down below.
  FlushBatch();
  // As documented: every default-pool resource, and every reference the caller holds on the
  // back buffer or the automatic depth surface, must be released first.
  ULONG held = backBuffer_->callerRefs() + (autoDepth_ ? autoDepth_->callerRefs() : 0);
  // Nothing has been destroyed at this point, so the caller can release what it holds and call
  // Reset again.
  if (defaultPoolLive_ > 0 || held > 0) {
    notReset_ = true;
    return FAIL("Reset", "%d default-pool resources and %u back-buffer or depth-surface references still held",
                defaultPoolLive_, held);
  }
  inScene_ = false;
  // The bindings go first, because the device may have the back buffer and automatic depth surface
  // bound, and unbinding needs them alive.
  ReleaseBindings();
  DestroyImplicitSurfaces();
  SDL_Window* window = glc_.Window();
  D3DPRESENT_PARAMETERS next = *pp;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  // A size of 0 takes the window's size, or 640 x 480 if the window reports none. Each side is
  // chosen by itself, so 800 x 0 in a 1024 x 768 window gives 800 x 768.
  if (next.BackBufferWidth == 0) next.BackBufferWidth = ww > 0 ? ww : 640;
  if (next.BackBufferHeight == 0) next.BackBufferHeight = wh > 0 ? wh : 480;
  if (next.BackBufferFormat == D3DFMT_UNKNOWN) next.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (next.BackBufferCount == 0) next.BackBufferCount = 1;
  // Compared with the old pp_, so this has to stay above the assignment. The window is touched
  // only when the mode changes.
  if (next.Windowed != pp_.Windowed)
    SDL_SetWindowFullscreen(window, next.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  pp_ = next;
  *pp = next;  // Reset reports the sizes it chose, as CreateDevice does
  // Reads the sizes and formats from pp_, and ResetState then binds the surfaces made here, so the
  // order of these steps is fixed.
  CreateImplicitSurfaces();
  ResetState();
  notReset_ = false;
  // Lets a later failure of Present be logged again.
  lossReported_ = false;
  return D3D_OK;
}

}  // namespace d3d9
