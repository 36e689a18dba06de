// The Direct3D object: the one adapter, its display mode, capabilities, and device creation.
#include <SDL.h>

#include "device.h"
#include "plat.h"

namespace d3d9 {

// A comma expression: it logs first and then has the value D3DERR_INVALIDCALL, so a method can
// refuse a call with a single return statement. The format string is one of the variadic arguments
// and cannot be left out.
#define FAIL(call, ...) (plat::LogFailure(call, __VA_ARGS__), D3DERR_INVALIDCALL)

namespace {

// Brings up SDL video on first need. If the subsystem already runs, it returns before
// SDL_InitSubSystem, so repeated queries do not raise SDL's count for it.
bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    plat::LogFailure("Direct3D", "SDL video: %s", SDL_GetError());
    return false;
  }
  return true;
}

// The display has no alpha channel, so D3DFMT_A8R8G8B8 passes only as a back-buffer format.
bool DisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }
bool BackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

}  // namespace

// Returns null when the parameters are acceptable, otherwise a string literal for CreateDevice to
// log; the first failing test decides the message. It changes nothing in pp.
const char* CheckPresentParameters(const D3DPRESENT_PARAMETERS& pp) {
  if (pp.BackBufferFormat != D3DFMT_UNKNOWN && !BackBufferFormat(pp.BackBufferFormat))
    return "the back-buffer format must be D3DFMT_X8R8G8B8 or D3DFMT_A8R8G8B8";
  // The test above lets D3DFMT_UNKNOWN through so that this one can accept it for a windowed
  // device and refuse it for a full-screen one.
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN && !pp.Windowed)
    return "a full-screen device needs a back-buffer format";
  if (pp.BackBufferCount > 1) return "one back buffer at most";
  if (pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.MultiSampleQuality != 0) return "multisampling is not supported";
  // A zero-filled structure fails here, since D3DSWAPEFFECT_DISCARD is 1.
  if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) return "unknown swap effect";
  // Only the upper bound is tested. A size of zero passes, and CreateDevice later writes back the
  // size the device chose.
  if (pp.BackBufferWidth > 8192 || pp.BackBufferHeight > 8192) return "a back buffer larger than 8192";
  // The format field is looked at only when the automatic surface is requested, so it may hold
  // anything otherwise.
  if (pp.EnableAutoDepthStencil) {
    const FormatInfo* f = FindFormat(pp.AutoDepthStencilFormat);
    if (!f || !f->depth) return "the automatic depth-stencil format is not a depth format of this device";
  }
  if (pp.Flags & ~(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL))
    return "present flags other than D3DPRESENTFLAG_LOCKABLE_BACKBUFFER and DISCARD_DEPTHSTENCIL";
  UINT interval = pp.PresentationInterval;
  if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
      interval != D3DPRESENT_INTERVAL_IMMEDIATE)
    return "presentation interval other than default, one or immediate";
  return nullptr;
}

// Clears the structure before filling it, so whatever is not assigned below reads as unsupported.
// That includes the vertex and pixel shader versions, which stay 0 and tell the caller that only
// the fixed-function pipeline is there.
void FillCaps(D3DCAPS9* c, D3DDEVTYPE type) {
  *c = D3DCAPS9{};
  c->DeviceType = type;
  c->AdapterOrdinal = 0;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
               D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
               D3DDEVCAPS_HWRASTERIZATION;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
  c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                  D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS;
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x3FFF;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                 D3DPSHADECAPS_FOGGOURAUD;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                         D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  // The same bound that CheckPresentParameters puts on a back buffer.
  c->MaxTextureWidth = c->MaxTextureHeight = 8192;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = 8192;
  c->MaxAnisotropy = 1;
  c->MaxVertexW = 1e10f;
  c->StencilCaps = 0xFF;
  // The low word is the number of texture coordinate sets a vertex may carry. It has to agree with
  // DecodeFvf, which refuses more than 8.
  c->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  // Apart from DISABLE, each operation listed has its own case in OpExpr in ffp.cpp. Adding a bit
  // here without a case there would make such a stage pass the current colour through unchanged.
  c->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                     D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                     D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT |
                     D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                     D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
                     D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR |
                     D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA | D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR |
                     D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD |
                     D3DTEXOPCAPS_LERP;
  c->MaxTextureBlendStages = c->MaxSimultaneousTextures = 8;
  // Of the light types only directional ones are claimed, because the generated vertex shader
  // knows a light by its direction alone, without position or attenuation.
  c->VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_MATERIALSOURCE7;
  // Bound to the size of the light arrays (u_ldir[8] and the others) that VertexShaderSource
  // declares; raise both together.
  c->MaxActiveLights = 8;
  c->MaxPointSize = 256.0f;
  c->MaxPrimitiveCount = 0xFFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;
  c->MaxStreams = 1;
  c->MaxStreamStride = 255;
  c->NumberOfAdaptersInGroup = 1;
  c->NumSimultaneousRTs = 1;
}

// A successful query adds a reference that the caller must release. For an unknown interface the
// result is set to null, so the caller is not left with a stale pointer.
HRESULT Direct3D::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3D9) {
    AddRef();
    *ppv = static_cast<IDirect3D9*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D::Release() {
  // The count is copied to a local because refs_ no longer exists once the object has deleted
  // itself.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Bad arguments are refused, but a failure of SDL is not passed on: the caller gets D3D_OK with a
// 640 x 480 mode. A refresh rate of 0, SDL's value for unspecified, is reported as 60.
HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != D3DADAPTER_DEFAULT) return FAIL("GetAdapterDisplayMode", "adapter %u (there is one)", adapter);
  if (!mode) return FAIL("GetAdapterDisplayMode", "null mode pointer");
  SDL_DisplayMode dm{};
  // The order matters: SDL can only be asked for the desktop mode once video is running, and the
  // short circuit skips the query when it is not.
  if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &dm) != 0) {
    plat::LogFailure("GetAdapterDisplayMode", "no desktop mode (%s): reporting 640 x 480 at 60 Hz", SDL_GetError());
    dm.w = 640;
    dm.h = 480;
    dm.refresh_rate = 60;
  }
  *mode = D3DDISPLAYMODE{static_cast<UINT>(dm.w), static_cast<UINT>(dm.h),
                         static_cast<UINT>(dm.refresh_rate > 0 ? dm.refresh_rate : 60), D3DFMT_X8R8G8B8};
  return D3D_OK;
}

// A refusal is a normal answer to this query, so it returns D3DERR_NOTAVAILABLE without logging,
// unlike the methods that use FAIL.
HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) {
  if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) return D3DERR_NOTAVAILABLE;
  if (!DisplayFormat(display) || (back != D3DFMT_UNKNOWN && !BackBufferFormat(back))) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT check) {
  if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) || !DisplayFormat(display))
    return D3DERR_NOTAVAILABLE;
  const FormatInfo* f = FindFormat(check);
  if (!f) return D3DERR_NOTAVAILABLE;
  // Each requested usage must be backed by the format's own entry: a colour format asked for as a
  // depth-stencil fails here, and a depth format asked for as a render target fails below unless
  // its entry has renderTarget set.
  if ((usage & D3DUSAGE_DEPTHSTENCIL) && !f->depth) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && !f->renderTarget) return D3DERR_NOTAVAILABLE;
  // Depth formats exist as surfaces only. The same depth format with D3DUSAGE_DEPTHSTENCIL
  // succeeds for D3DRTYPE_SURFACE and fails for D3DRTYPE_TEXTURE.
  if (rtype == D3DRTYPE_TEXTURE && f->depth) return D3DERR_NOTAVAILABLE;
  if (rtype != D3DRTYPE_TEXTURE && rtype != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// HAL and REF report the same capabilities; only the DeviceType field differs.
HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF))
    return FAIL("GetDeviceCaps", "adapter %u, device type %u", adapter, static_cast<unsigned>(type));
  if (!caps) return FAIL("GetDeviceCaps", "null caps pointer");
  FillCaps(caps, type);
  return D3D_OK;
}

// Checks all arguments before building anything. Once the result pointer is known to be valid it
// is nulled, so the later failures leave the caller with null. On success the caller owns the
// device through *out, and pp is overwritten with the parameters in effect.
HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                               IDirect3DDevice9** out) {
  const char* call = "CreateDevice";
  if (!out) return FAIL(call, "null result pointer");
  *out = nullptr;
  if (!pp) return FAIL(call, "null present parameters");
  if (adapter != D3DADAPTER_DEFAULT) return FAIL(call, "adapter %u (there is one)", adapter);
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)
    return FAIL(call, "device type %u (HAL and REF are supported)", static_cast<unsigned>(type));
  // Isolates the three mutually exclusive flags so that each can be compared whole. Software
  // (0x20) with hardware (0x40) gives 0x60, which equals none of them and is refused, as is 0.
  DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                      D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return FAIL(call, "behaviour flags 0x%x need exactly one vertex-processing flag", flags);
  // Here vp holds exactly one flag, so the mask leaves every other behaviour bit,
  // D3DCREATE_MULTITHREADED for example, to be refused.
  if (flags & ~(vp | D3DCREATE_FPU_PRESERVE))
    return FAIL(call, "behaviour flags 0x%x (only the vertex-processing flags and FPU_PRESERVE)", flags);
  if (const char* why = CheckPresentParameters(*pp)) return FAIL(call, "%s", why);
  // This returns D3DERR_NOTAVAILABLE rather than D3DERR_INVALIDCALL, as the arguments are valid
  // and the call may succeed once the other device is gone.
  if (Device::live) {
    plat::LogFailure(call, "one device at a time: release the other first");
    return D3DERR_NOTAVAILABLE;
  }
  // The device window takes precedence; the focus window serves only when none is given.
  HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focus;
  SDL_Window* sdl = plat::SdlWindow(window);
  if (!sdl) return FAIL(call, "no window (focus %p, device window %p)", (void*)focus, (void*)pp->hDeviceWindow);
  Device* device = new Device(this, focus, type, flags);
  // A device that fails to initialise is dropped through Release, the way a caller would drop it,
  // and *out is still null.
  if (!device->Init(sdl, *pp)) {
    device->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *pp = device->presentParameters();  // with the sizes and format it chose
  *out = device;
  return D3D_OK;
}

}  // namespace d3d9

// Returns null for a version it does not accept, otherwise a new object that the caller must
// release.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
  // 31 and 32 are the versions of the Direct3D 9 runtime headers the game may be built with.
  if (sdkVersion != 31 && sdkVersion != D3D_SDK_VERSION) {
    plat::LogFailure("Direct3DCreate9", "SDK version %u (31 or 32)", sdkVersion);
    return nullptr;
  }
  return new d3d9::Direct3D();
}
