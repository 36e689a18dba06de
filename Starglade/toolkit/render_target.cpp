// CRenderTarget: the offscreen frame of the capture overlay.
#include "toolkit/render_target.h"

#include <cstdio>

namespace {
// Redirects drawing into an offscreen texture and back. Create remembers the device's current
// targets and viewport, then builds a texture and a matching depth surface. Drawing between Begin
// and End lands in that texture, and End returns the device to the remembered surfaces. Those
// references block a device reset, so OnLostDevice drops them all and OnResetDevice runs Create
// again.
constexpr UINT kTargetWidth = 640;
constexpr UINT kTargetHeight = 480;
}  // namespace

CRenderTarget::CRenderTarget()
    : texture(nullptr), surface(nullptr), depth(nullptr), savedBackBuffer(nullptr),
      savedDepth(nullptr), savedViewport{}, lost(false) {}

CRenderTarget::~CRenderTarget() { Release(); }

BOOL CRenderTarget::Create(IDirect3DDevice9* device) {
  if (texture || depth || savedBackBuffer || savedDepth) Release();  // made twice: no leak
  const char* failed = nullptr;
  // Each step runs only if the ones before it succeeded. A failed step nulls its pointer, so the
  // shared cleanup releases only what was really obtained.
  if (FAILED(device->GetRenderTarget(0, &savedBackBuffer))) {
    savedBackBuffer = nullptr;
    failed = "GetRenderTarget";
  } else if (FAILED(device->GetDepthStencilSurface(&savedDepth))) {
    savedDepth = nullptr;
    failed = "GetDepthStencilSurface";
  } else if (FAILED(device->GetViewport(&savedViewport))) {
    failed = "GetViewport";
  } else if (FAILED(device->CreateDepthStencilSurface(kTargetWidth, kTargetHeight, D3DFMT_D16,
                                                      D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                                      nullptr))) {
    depth = nullptr;
    failed = "CreateDepthStencilSurface";
  } else if (FAILED(device->CreateTexture(kTargetWidth, kTargetHeight, 1, D3DUSAGE_RENDERTARGET,
                                          D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                          nullptr))) {
    texture = nullptr;
    failed = "CreateTexture";
  } else if (FAILED(texture->GetSurfaceLevel(0, &surface))) {
    surface = nullptr;
    failed = "GetSurfaceLevel";
  }
  if (failed) {
    fprintf(stderr, "CRenderTarget: %s failed; frames are not captured\n", failed);
    Release();
    return 0;
  }
  // The target's own depth surface is bound for the clear: the back buffer's may be smaller
  // than 640 x 480 when the window is.
  device->SetRenderTarget(0, surface);
  device->SetDepthStencilSurface(depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
  device->SetRenderTarget(0, savedBackBuffer);
  device->SetDepthStencilSurface(savedDepth);
  // SetRenderTarget resets the viewport to the whole new target, so the saved one has to be put
  // back last.
  device->SetViewport(&savedViewport);
  return 1;
}

void CRenderTarget::Begin(IDirect3DDevice9* device) {
  if (!surface) return;
  device->SetRenderTarget(0, surface);
  device->SetDepthStencilSurface(depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  D3DVIEWPORT9 vp = {0, 0, kTargetWidth, kTargetHeight, 0.0f, 1.0f};
  device->SetViewport(&vp);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

void CRenderTarget::End(IDirect3DDevice9* device) {
  if (!surface) return;
  device->SetRenderTarget(0, savedBackBuffer);
  device->SetDepthStencilSurface(savedDepth);
  // The clear comes before the viewport is restored, so it covers the whole back buffer; anything
  // drawn there before End is lost.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device->SetViewport(&savedViewport);
}

void CRenderTarget::OnLostDevice() {
  if (!texture) return;
  D3DVIEWPORT9 viewport = savedViewport;
  Release();
  savedViewport = viewport;
  // Must follow Release, which clears the flag.
  lost = true;
}

void CRenderTarget::OnResetDevice(IDirect3DDevice9* device) {
  if (!lost) return;
  lost = false;
  D3DVIEWPORT9 viewport = savedViewport;
  // Create overwrites savedViewport with the device's viewport after the reset, so the first one
  // is put back from the local copy. If Create fails, lost stays false and later resets do not try
  // again.
  if (Create(device)) savedViewport = viewport;
}

void CRenderTarget::Release() {
  // An explicit Release also cancels a pending rebuild, so a target let go on purpose does not
  // come back after a reset.
  lost = false;
  if (texture) {
    texture->Release();
    texture = nullptr;
  }
  if (surface) {
    surface->Release();
    surface = nullptr;
  }
  if (depth) {
    depth->Release();
    depth = nullptr;
  }
  if (savedDepth) {
    savedDepth->Release();
    savedDepth = nullptr;
  }
  if (savedBackBuffer) {
    savedBackBuffer->Release();
    savedBackBuffer = nullptr;
  }
}
