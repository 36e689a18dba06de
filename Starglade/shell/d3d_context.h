// The game's Direct3D 9 context: the device, its surfaces, present parameters and the one
// sprite all 2D drawing shares.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "shell/app_settings.h"

struct D3DContext {
  IDirect3D9* d3d;                   // Direct3DCreate9(31)
  IDirect3DDevice9* device;
  IDirect3DSurface9* backBuffer;     // back buffer 0 of swap chain 0
  IDirect3DSurface9* depthSurface;   // the automatic depth-stencil surface
  D3DPRESENT_PARAMETERS present;     // kept for Reset
  ID3DXSprite* sprite;               // the shared 2D sprite
};

// Fills the context and applies the default render state; 1, or 0 after a box when the
// program cannot go on.
int InitDirect3D(HWND window, const InitAppSettings* settings, D3DContext* context);
// Releases, each only when set: sprite, depth surface, back buffer, device, Direct3D object.
void ReleaseDirect3D(D3DContext* context);
void SetDefaultRenderState(D3DContext* context);
// After a failed Present: 1 when the device was reset, 0 while it is still lost.
int ResetDevice(D3DContext* context);
