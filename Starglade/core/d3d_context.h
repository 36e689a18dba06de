// The game's Direct3D 9 context: the device, its surfaces, present parameters and the one
// sprite all 2D drawing shares.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include "core/app_settings.h"
#include "toolkit/device_resource.h"

constexpr int kMaxDeviceResources = 8;

struct D3DContext {
  IDirect3D9* d3d;                   // Direct3DCreate9(31)
  IDirect3DDevice9* device;
  IDirect3DSurface9* backBuffer;     // back buffer 0 of swap chain 0
  IDirect3DSurface9* depthSurface;   // the automatic depth-stencil surface
  D3DPRESENT_PARAMETERS present;     // kept for Reset
  ID3DXSprite* sprite;               // the shared 2D sprite
  // The game's holders of default-pool resources, let go before each Reset and made again
  // after a Reset that succeeded (AddDeviceResource); not owned.
  CDeviceResource* deviceResources[kMaxDeviceResources];
  int deviceResourceCount;
};

// Fills the context and applies the default render state; 1, or 0 after a box when the
// program cannot go on.
int InitDirect3D(HWND window, const InitAppSettings* settings, D3DContext* context);
// Releases, each only when set: sprite, depth surface, back buffer, device, Direct3D object.
void ReleaseDirect3D(D3DContext* context);
void SetDefaultRenderState(D3DContext* context);
// After a failed Present: 1 when the device was reset, 0 while it is still lost. Before Reset
// nothing the game made stays bound to the device, the shared sprite and every listed holder
// let go of what the reset would lose; after a Reset that succeeded they make it again and
// the default render state is applied.
int ResetDevice(D3DContext* context);
// Puts a holder on the context's list (once; false, with a stderr line, when the list is full).
bool AddDeviceResource(D3DContext* context, CDeviceResource* holder);
