// The device: records every setter, applies what changed in one flush before each draw,
// batches user-pointer draws until a state or texture changes, and owns the GL layer.
#pragma once

#include <cstddef>

#include "d3d9_local.h"

namespace d3d9 {

class Device final : public IDirect3DDevice9 {
 public:
  Device(Direct3D* parent, HWND focus, D3DDEVTYPE type, DWORD flags);
  ~Device();
  // Creates the context, the back buffer and depth surface; false after a logged reason.
  bool Init(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // Device (device_frame.cpp)
  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

  // Fixed-function state (device_state.cpp)
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                          UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;

  // Drawing (device_draw.cpp)
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                               UINT NumVertices, UINT startIndex, UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

  // For the resources.
  GlContext& glc() { return glc_; }
  void FlushBatch();
  void ResourceCreated(D3DPOOL pool) { if (pool == D3DPOOL_DEFAULT) ++defaultPoolLive_; }
  void ResourceDestroyed(D3DPOOL pool) { if (pool == D3DPOOL_DEFAULT) --defaultPoolLive_; }
  const D3DPRESENT_PARAMETERS& presentParameters() const { return pp_; }
  // Draws and clears go to the current render target: bind it for GL.
  void BindTargets();

  // The one live device (a GL context per process).
  static Device* live;

 private:
  void ResetState();
  void ReleaseBindings();
  bool CreateImplicitSurfaces();
  void DestroyImplicitSurfaces();
  void Changing();  // called before a setter changes a value: ends the pending batch
  // Called before a setter changes a value of Recorded: the batch goes on, and the next
  // draw compares.
  void Touched() {
    ++uniformSerial_;
    touched_ = true;
  }
  // Whether a draw with the current state may join the pending batch; sets *bake when only
  // the world matrix differs and the vertices are to be moved into world space.
  bool JoinsBatch(bool* bake) const;
  void AppendVertices(const uint8_t* bytes, uint32_t n, uint32_t stride, bool bake);
  HRESULT Prepare(D3DPRIMITIVETYPE type, const FvfLayout& layout);
  void BuildRaster(RasterState* r) const;
  void BuildKey(FfKey* k, D3DPRIMITIVETYPE type, const FvfLayout& layout) const;
  void UploadUniforms(Program& p);
  HRESULT CheckDraw(const char* call, D3DPRIMITIVETYPE type, UINT count, UINT* vertices);
  void DrawBatch();

  std::atomic<ULONG> refs_{1};
  Direct3D* parent_;
  HWND focus_;
  D3DDEVTYPE type_;
  DWORD flags_;
  D3DPRESENT_PARAMETERS pp_{};
  GlContext glc_;

  // Recorded state. The part a pending batch keeps a copy of (compared bytewise when a
  // draw is issued, put back while the batch is drawn): everything the draw's flush reads
  // except the lights, the streams and the targets, whose setters end the batch at once.
  struct Recorded {
    DWORD rs[kRenderStateCount];
    DWORD tss[kMaxStages][kStageStateCount];
    DWORD ss[kMaxStages][kSamplerStateCount];
    D3DMATRIX world, view, proj, texm[8];
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    uint32_t unused = 0;  // no padding: the bytes compared are the values
    Texture* textures[kMaxStages];
  };
  static_assert(sizeof(Recorded) == offsetof(Recorded, textures) + sizeof(Texture*) * kMaxStages,
                "Recorded has no padding");
  Recorded st_{};
  struct LightSlot {
    D3DLIGHT9 light;
    bool enabled;
  };
  std::map<DWORD, LightSlot> lights_;
  DWORD fvf_ = 0;
  FvfLayout layout_;
  VertexBuffer* stream_ = nullptr;
  UINT streamOffset_ = 0, streamStride_ = 0;
  IndexBuffer* indices_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  uint64_t uniformSerial_ = 0;
  bool touched_ = false;  // a Recorded value changed since the batch began or last matched

  bool inScene_ = false;
  int defaultPoolLive_ = 0;
  // Device loss, only by the test driver's STARGLADE_LOSE_DEVICE=frame[,count].
  uint64_t loseAtFrame_ = 0, loseCount_ = 0, lostRemaining_ = 0;
  bool loseTriggered_ = false, notReset_ = false;
  bool lossReported_ = false;  // the loss's first failed Present wrote its line
  // The last frame shown, kept for the test driver's shot at the end (WantLastFrameShot).
  GLuint lastFrame_ = 0;
  int lastFrameWidth_ = 0, lastFrameHeight_ = 0;
  bool lastFrameAlpha_ = false;
  uint64_t lastFrameNumber_ = 0;
  void KeepLastFrame(int w, int h);
  void SaveLastFrame();

  // The pending user-pointer batch: vertices as given, indices expanding strips and fans.
  struct Batch {
    int cls = 0;  // 0 empty, 1 points, 2 lines, 3 triangles
    DWORD fvf = 0;
    UINT stride = 0;
    FvfLayout layout;
    Recorded state;      // the state its draws were issued with (textures held bound)
    bool world = false;  // its vertices are in world space: state.world is the identity
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    uint32_t vertexCount = 0;
  } batch_;
};

}  // namespace d3d9
