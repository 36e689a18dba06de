// A holder of default-pool resources (or of D3DX objects that hold them). The device cannot
// be reset while any of them lives: the context's ResetDevice tells every holder on its list
// to let them go before Reset and to make them again after a Reset that succeeded.
#pragma once

#include <d3d9.h>

class CDeviceResource {
 public:
  // Releases what does not survive a reset; harmless when nothing is held or already let go.
  virtual void OnLostDevice() = 0;
  // Makes again what OnLostDevice let go, on the reset device; nothing when nothing was.
  virtual void OnResetDevice(IDirect3DDevice9* device) = 0;

 protected:
  ~CDeviceResource() = default;
};
