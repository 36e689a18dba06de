// Creating, resetting and releasing the Direct3D 9 context.
#include "core/d3d_context.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace {

void ErrorBox(const char* text) { MessageBoxA(nullptr, text, "エラー", MB_OK | MB_ICONERROR); }

// The references to the device's own surfaces are taken again after a reset: Reset cannot
// succeed while the back buffer or the depth surface is still referenced.
void TakeSurfaces(D3DContext* c, bool report) {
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

// The device state the scenes set and rely on (a camera set once on entry, the stage's fog,
// lighting switched on for a whole scene, the letterbox viewport): Reset returns all of it to
// Direct3D's defaults, so it is read before Reset and set again after it, and the frame after
// the reset is drawn as the frame before the loss was.
const D3DRENDERSTATETYPE kKeptRenderStates[] = {
    D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE,      D3DRS_CULLMODE,
    D3DRS_LIGHTING,         D3DRS_NORMALIZENORMALS,  D3DRS_AMBIENT,
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,          D3DRS_DESTBLEND,
    D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAREF,          D3DRS_ALPHAFUNC,
    D3DRS_FOGENABLE,        D3DRS_RANGEFOGENABLE,    D3DRS_FOGCOLOR,
    D3DRS_FOGVERTEXMODE,    D3DRS_FOGTABLEMODE,      D3DRS_FOGSTART,
    D3DRS_FOGEND,           D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSIZE,        D3DRS_POINTSIZE_MIN,     D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,     D3DRS_POINTSCALE_C,
};
const D3DTEXTURESTAGESTATETYPE kKeptStageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
};
const D3DSAMPLERSTATETYPE kKeptSamplerStates[] = {
    D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV,
};
constexpr DWORD kKeptStages = 2;
constexpr int kRenderCount = sizeof kKeptRenderStates / sizeof kKeptRenderStates[0];
constexpr int kStageCount = sizeof kKeptStageStates / sizeof kKeptStageStates[0];
constexpr int kSamplerCount = sizeof kKeptSamplerStates / sizeof kKeptSamplerStates[0];

struct KeptState {
  DWORD render[kRenderCount];
  DWORD stage[kKeptStages][kStageCount];
  DWORD sampler[kSamplerCount];
  D3DMATRIX world, view, projection;
  D3DVIEWPORT9 viewport;
  D3DMATERIAL9 material;
  D3DLIGHT9 light;
  BOOL lightOn;
  bool haveLight;  // light 0 was set
  DWORD fvf;
};

void KeepState(IDirect3DDevice9* d, KeptState* k) {
  for (int i = 0; i < kRenderCount; ++i) d->GetRenderState(kKeptRenderStates[i], &k->render[i]);
  for (DWORD st = 0; st < kKeptStages; ++st)
    for (int i = 0; i < kStageCount; ++i)
      d->GetTextureStageState(st, kKeptStageStates[i], &k->stage[st][i]);
  for (int i = 0; i < kSamplerCount; ++i) d->GetSamplerState(0, kKeptSamplerStates[i], &k->sampler[i]);
  d->GetTransform(D3DTS_WORLD, &k->world);
  d->GetTransform(D3DTS_VIEW, &k->view);
  d->GetTransform(D3DTS_PROJECTION, &k->projection);
  d->GetViewport(&k->viewport);
  d->GetMaterial(&k->material);
  k->haveLight = SUCCEEDED(d->GetLight(0, &k->light)) &&
                 SUCCEEDED(d->GetLightEnable(0, &k->lightOn));
  d->GetFVF(&k->fvf);
}

void RestoreState(IDirect3DDevice9* d, const KeptState& k) {
  for (int i = 0; i < kRenderCount; ++i) d->SetRenderState(kKeptRenderStates[i], k.render[i]);
  for (DWORD st = 0; st < kKeptStages; ++st)
    for (int i = 0; i < kStageCount; ++i)
      d->SetTextureStageState(st, kKeptStageStates[i], k.stage[st][i]);
  for (int i = 0; i < kSamplerCount; ++i) d->SetSamplerState(0, kKeptSamplerStates[i], k.sampler[i]);
  d->SetTransform(D3DTS_WORLD, &k.world);
  d->SetTransform(D3DTS_VIEW, &k.view);
  d->SetTransform(D3DTS_PROJECTION, &k.projection);
  d->SetViewport(&k.viewport);
  d->SetMaterial(&k.material);
  if (k.haveLight) {
    d->SetLight(0, &k.light);
    d->LightEnable(0, k.lightOn);
  }
  d->SetFVF(k.fvf);
}

}  // namespace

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
  pp.BackBufferFormat = mode.Format;
  pp.BackBufferCount = 0;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_FLIP;
  pp.hDeviceWindow = nullptr;
  pp.Windowed = settings->window;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = 0;
  pp.FullScreen_RefreshRateInHz = 0;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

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
  const float len = std::sqrt(x * x + y * y + z * z);
  light.Direction.x = x / len;
  light.Direction.y = y / len;
  light.Direction.z = z / len;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

bool AddDeviceResource(D3DContext* c, CDeviceResource* holder) {
  if (!holder) return false;
  for (int i = 0; i < c->deviceResourceCount; ++i)
    if (c->deviceResources[i] == holder) return true;
  if (c->deviceResourceCount >= kMaxDeviceResources) {
    fprintf(stderr, "[Starglade] more than %d holders of default-pool resources\n",
            kMaxDeviceResources);
    return false;
  }
  c->deviceResources[c->deviceResourceCount++] = holder;
  return true;
}

int ResetDevice(D3DContext* c) {
  IDirect3DDevice9* d = c->device;
  KeptState kept;
  KeepState(d, &kept);
  // Nothing the game made may stay bound: the device draws into its own surfaces again and
  // holds no texture or buffer, so what the holders let go of is gone.
  IDirect3DSurface9* bound = nullptr;
  if (c->backBuffer && SUCCEEDED(d->GetRenderTarget(0, &bound))) {
    // Only when it is another: binding a target resets the viewport.
    if (bound != c->backBuffer) d->SetRenderTarget(0, c->backBuffer);
    bound->Release();
  }
  bound = nullptr;
  if (c->depthSurface && SUCCEEDED(d->GetDepthStencilSurface(&bound))) {
    if (bound != c->depthSurface) d->SetDepthStencilSurface(c->depthSurface);
    bound->Release();
  }
  for (DWORD stage = 0; stage < 8; ++stage) d->SetTexture(stage, nullptr);
  d->SetStreamSource(0, nullptr, 0, 0);
  d->SetIndices(nullptr);
  if (c->sprite) c->sprite->OnLostDevice();
  for (int i = 0; i < c->deviceResourceCount; ++i) c->deviceResources[i]->OnLostDevice();
  DropSurfaces(c);
  HRESULT hr = d->Reset(&c->present);
  TakeSurfaces(c, false);
  // Still lost, or not resettable yet: the next failed Present brings another attempt. The
  // device has already said why, in one line.
  if (FAILED(hr)) return 0;
  if (c->sprite) c->sprite->OnResetDevice();
  for (int i = 0; i < c->deviceResourceCount; ++i) c->deviceResources[i]->OnResetDevice(d);
  // A reset device starts from Direct3D's defaults again; the scenes expect what they set.
  RestoreState(d, kept);
  return 1;
}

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
