// Creating, resetting and releasing the Direct3D 9 context.
#include "shell/d3d_context.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace {

// Sets up the Direct3D 9 device with its surfaces and shared sprite, brings it back after a loss
// and takes it down again. InitDirect3D fills the context, including the present parameters that
// ResetDevice later passes to Reset. Both end in SetDefaultRenderState, so drawing starts from the
// same state after creation and after a reset. The context owns a reference to each interface, and
// a null pointer marks one it does not hold, which the release code relies on.
void ErrorBox(const char* text) { MessageBoxA(nullptr, text, "エラー", MB_OK | MB_ICONERROR); }

// The references to the device's own surfaces are taken again after a reset: Reset cannot
// succeed while the back buffer or the depth surface is still referenced.
void TakeSurfaces(D3DContext* c, bool report) {
  // Both getters add a reference that the context has to release. On failure the pointer is set to
  // null so that DropSurfaces and ReleaseDirect3D pass over it.
  if (FAILED(c->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &c->backBuffer))) {
    c->backBuffer = nullptr;
    if (report) ErrorBox("バックバッファの取得に失敗しました");
  }
  if (FAILED(c->device->GetDepthStencilSurface(&c->depthSurface))) {
    c->depthSurface = nullptr;
    if (report) ErrorBox("ステンシルサーフェイスの取得に失敗しました");
  }
}

void DropSurfaces(D3DContext* c) {
  if (c->depthSurface) c->depthSurface->Release();
  if (c->backBuffer) c->backBuffer->Release();
  c->depthSurface = nullptr;
  c->backBuffer = nullptr;
}

}  // namespace

// The early returns leave later members untouched, so the context must come in with null pointers
// if ReleaseDirect3D is to be called after a failure.
int InitDirect3D(HWND window, const InitAppSettings* settings, D3DContext* c) {
  c->d3d = Direct3DCreate9(31);
  if (!c->d3d) {
    ErrorBox("Direct3D9インターフェイスの取得に失敗しました");
    return 0;
  }

  D3DDISPLAYMODE mode = {};
  c->d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS& pp = c->present;
  ZeroMemory(&pp, sizeof pp);
  pp.BackBufferWidth = settings->width;
  pp.BackBufferHeight = settings->height;
  // A windowed device takes its back buffer in the desktop's format, which saves a conversion when
  // presenting.
  pp.BackBufferFormat = mode.Format;
  pp.BackBufferCount = 0;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_FLIP;
  pp.hDeviceWindow = nullptr;
  pp.Windowed = settings->window;
  // Direct3D makes and binds the depth surface itself; TakeSurfaces only fetches a reference to
  // it.
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = 0;
  pp.FullScreen_RefreshRateInHz = 0;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

  // Ordered from fastest to slowest: hardware vertex processing, then software vertex processing
  // on the same adapter, then the reference rasterizer. The first that succeeds is kept.
  static const struct { D3DDEVTYPE type; DWORD behaviour; } kTries[] = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  c->device = nullptr;
  for (const auto& t : kTries) {
    if (SUCCEEDED(c->d3d->CreateDevice(D3DADAPTER_DEFAULT, t.type, window, t.behaviour, &pp,
                                       &c->device)))
      break;
    c->device = nullptr;
  }
  if (!c->device) {
    ErrorBox("デバイスの作成に失敗しました\nお使いのパソコンが対応していない可能性があります");
    return 0;
  }

  TakeSurfaces(c, true);
  if (FAILED(D3DXCreateSprite(c->device, &c->sprite))) {
    c->sprite = nullptr;
    ErrorBox("スプライトの作成に失敗しました");
    // Every 2D drawing uses the shared sprite without testing it: end here rather than crash
    // in the first scene.
    return 0;
  }
  SetDefaultRenderState(c);
  return 1;
}

void SetDefaultRenderState(D3DContext* c) {
  IDirect3DDevice9* d = c->device;
  if (FAILED(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)))
    MessageBoxA(nullptr, "SetRenderState", "FAILED", MB_OK);
  // Ordinary transparency: source * alpha + destination * (1 - alpha). The stage states below
  // multiply texture by vertex colour, alpha included, so a texel alpha of 0.5 with a vertex alpha
  // of 0.5 gives 0.25, and the background keeps 0.75 of its colour.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
  const float x = -5.0f, y = -5.0f, z = 1.0f;
  // The direction is scaled to unit length: sqrt(25 + 25 + 1) is about 7.14, giving roughly
  // (-0.70, -0.70, 0.14).
  const float len = std::sqrt(x * x + y * y + z * z);
  light.Direction.x = x / len;
  light.Direction.y = y / len;
  light.Direction.z = z / len;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  // Light 0 is set up and enabled but has no effect until a drawing turns lighting on. With
  // lighting off the vertex colours are used as they are, which suits the vertex format here, as
  // it carries no normal.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

int ResetDevice(D3DContext* c) {
  // The sprite has to drop its video memory resources before Reset, which fails while any
  // default-pool resource is still alive.
  if (c->sprite) c->sprite->OnLostDevice();
  DropSurfaces(c);
  HRESULT hr = c->device->Reset(&c->present);
  // Runs before the result is checked, so the references are taken again after a failed reset too.
  // Reporting is off because attempts can repeat while the device is lost, and each would
  // otherwise open boxes.
  TakeSurfaces(c, false);
  if (FAILED(hr)) {
    // Still lost (or not resettable yet): the next failed Present brings another attempt.
    if (hr != D3DERR_DEVICELOST)
      fprintf(stderr, "[Starglade] the device could not be reset (0x%08X)\n", unsigned(hr));
    return 0;
  }
  if (c->sprite) c->sprite->OnResetDevice();
  // A reset device starts from Direct3D's defaults again; every scene expects ours.
  SetDefaultRenderState(c);
  return 1;
}

// Objects made from the device go before the device, and the device before the Direct3D object
// that created it. Nulling the pointers makes a second call do nothing.
void ReleaseDirect3D(D3DContext* c) {
  if (c->sprite) c->sprite->Release();
  if (c->depthSurface) c->depthSurface->Release();
  if (c->backBuffer) c->backBuffer->Release();
  if (c->device) c->device->Release();
  if (c->d3d) c->d3d->Release();
  c->sprite = nullptr;
  c->depthSurface = nullptr;
  c->backBuffer = nullptr;
  c->device = nullptr;
  c->d3d = nullptr;
}
