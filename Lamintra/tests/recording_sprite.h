// A sprite that records its calls, for checking the order and arguments of what a library
// asks of it. The pictures themselves are checked on the real sprite.
#pragma once

#include <string>
#include <vector>

#include "d3dx9.h"

namespace layertest {

struct SpriteCall {
  std::string what;  // "Begin", "Draw", "End"
  IDirect3DTexture9* texture = nullptr;
  bool hasSrc = false;
  RECT src{};
  bool hasCenter = false;
  D3DXVECTOR2 center{0, 0};
  float rotation = 0;
  bool hasAt = false;
  D3DXVECTOR2 at{0, 0};
  D3DCOLOR color = 0;
};

class RecordingSprite : public ID3DXSprite {
 public:
  std::vector<SpriteCall> calls;
  HRESULT beginResult = D3D_OK;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDevice(LPDIRECT3DDEVICE9*) override { return E_NOTIMPL; }
  HRESULT Begin() override {
    calls.push_back({"Begin"});
    return beginResult;
  }
  HRESULT Draw(LPDIRECT3DTEXTURE9 t, const RECT* src, const D3DXVECTOR2* scaling,
               const D3DXVECTOR2* center, FLOAT rotation, const D3DXVECTOR2* at,
               D3DCOLOR color) override {
    SpriteCall c{"Draw", t};
    if ((c.hasSrc = src != nullptr)) c.src = *src;
    if ((c.hasCenter = center != nullptr)) c.center = *center;
    c.rotation = rotation;
    if ((c.hasAt = at != nullptr)) c.at = *at;
    c.color = color;
    scaled = scaled || scaling != nullptr;
    calls.push_back(c);
    return t ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT End() override {
    calls.push_back({"End"});
    return D3D_OK;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

  bool scaled = false;  // any Draw passed a scaling vector
  std::string Sequence() const {
    std::string s;
    for (const SpriteCall& c : calls) s += (s.empty() ? "" : " ") + c.what;
    return s;
  }
};

}  // namespace layertest
