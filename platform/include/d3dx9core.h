// D3DX core objects: the buffer, the early sprite interface and font objects.
#pragma once

#include "d3d9.h"
#include "d3dx9math.h"
#include "wingdi.h"

// D3DX results.
#define _FACDD 0x876
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#define D3DXERR_CANNOTMODIFYINDEXBUFFER MAKE_DDHRESULT(2900)
#define D3DXERR_INVALIDMESH MAKE_DDHRESULT(2901)
#define D3DXERR_CANNOTATTRSORT MAKE_DDHRESULT(2902)
#define D3DXERR_SKINNINGNOTSUPPORTED MAKE_DDHRESULT(2903)
#define D3DXERR_TOOMANYINFLUENCES MAKE_DDHRESULT(2904)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)
#define D3DXERR_LOADEDMESHASNODATA MAKE_DDHRESULT(2906)
#define D3DXERR_DUPLICATENAMEDFRAGMENT MAKE_DDHRESULT(2907)
#define D3DXERR_CANNOTREMOVELASTITEM MAKE_DDHRESULT(2908)

struct ID3DXBuffer;
struct ID3DXSprite;
struct ID3DXFont;
typedef ID3DXBuffer* LPD3DXBUFFER;
typedef ID3DXSprite* LPD3DXSPRITE;
typedef ID3DXFont* LPD3DXFONT;

DEFINE_GUID(IID_ID3DXBuffer, 0x932e6a7e, 0xc68e, 0x45dd, 0xa7, 0xbf, 0x53, 0xd1, 0x9c, 0x86, 0xdb, 0x1f);

struct ID3DXBuffer : public IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// The early sprite: each Draw places one textured quad in render-target pixels.
// Begin/End bracket a batch (drawn at End, or when another sprite object starts drawing);
// a Draw outside a bracket draws at once. Both save and restore the device state they change.
struct ID3DXSprite : public IUnknown {
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
  virtual HRESULT Begin() = 0;
  // pSrcRect NULL: the whole texture. pScaling NULL: (1, 1). pRotationCenter NULL: (0, 0),
  // in scaled pixels from the quad's top-left corner. Rotation: radians, clockwise on the
  // screen. pTranslation NULL: (0, 0), where the top-left corner lands. Color modulates.
  virtual HRESULT Draw(LPDIRECT3DTEXTURE9 pSrcTexture, const RECT* pSrcRect,
                       const D3DXVECTOR2* pScaling, const D3DXVECTOR2* pRotationCenter,
                       FLOAT Rotation, const D3DXVECTOR2* pTranslation, D3DCOLOR Color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

// Text drawing flags.
#ifndef DT_TOP
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#endif

// A font object of the early form, created from a LOGFONT.
struct ID3DXFont : public IUnknown {
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
  virtual HRESULT GetLogFont(LOGFONTA* pLogFont) = 0;
  virtual HRESULT Begin() = 0;
  // Returns the text's height in pixels, 0 on failure.
  virtual INT DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

WIN_EXTERN_C_BEGIN
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);
HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 pDevice, LPD3DXSPRITE* ppSprite);
// Any face name succeeds: the glyphs come from the best match the system's fonts offer.
HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 pDevice, const LOGFONTA* pLogFont,
                                      LPD3DXFONT* ppFont);
WIN_EXTERN_C_END
