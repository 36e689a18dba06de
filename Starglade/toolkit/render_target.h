// A 640 x 480 render-target texture with its own depth surface, and the switch of the device
// between it and the back buffer.
#pragma once

#include <d3d9.h>

#include "toolkit/device_resource.h"

class CRenderTarget : public CDeviceResource {
 public:
  CRenderTarget();
  ~CRenderTarget();

  // Saves the device's targets and viewport, creates the depth surface and the texture and
  // clears the texture white. 1 when everything was made; 0 (one stderr line) leaves the
  // record empty, and Begin and End then do nothing.
  BOOL Create(IDirect3DDevice9* device);
  void Begin(IDirect3DDevice9* device);
  void End(IDirect3DDevice9* device);
  IDirect3DTexture9* GetTexture() { return texture; }
  void Release();
  // Everything it holds lives in the default pool or refers to the device's own surfaces:
  // a made target lets go of all of it before a reset and is made again after it, with the
  // viewport it saved when it was first made.
  void OnLostDevice() override;
  void OnResetDevice(IDirect3DDevice9* device) override;

  IDirect3DTexture9* texture;
  IDirect3DSurface9* surface;
  IDirect3DSurface9* depth;
  IDirect3DSurface9* savedBackBuffer;
  IDirect3DSurface9* savedDepth;
  D3DVIEWPORT9 savedViewport;
  bool lost;  // let go by OnLostDevice, to be made again by OnResetDevice
};

extern CRenderTarget g_RenderTarget;
