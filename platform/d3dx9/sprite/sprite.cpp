// The early sprite: quads in render-target pixels through DrawPrimitiveUP with pre-
// transformed vertices, batched by texture between Begin and End. The device state the
// sprite needs is applied before each batch and the caller's state is restored at End
// (or after a lone Draw outside a bracket).
#include <cmath>
#include <vector>

#include "d3dx9core.h"
#include "plat.h"

namespace {

// Draws textured, rotated and scaled quads through a Direct3D 9 device. Begin saves the device
// state, Draw turns each call into six vertices and collects them while the texture stays the
// same, Flush applies the sprite state and issues the draw call, and End flushes and restores. A
// Draw outside the bracket does all of this at once with a local SavedState. All sprites share
// g_pending, which names the one with undrawn quads. Brackets of two sprites should close in
// reverse order of opening, because the inner one saves and puts back whatever the outer one left
// on the device.
struct SpriteVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
// 16 bytes of position, 4 of colour and 8 of texture coordinates. The device reads the vertices by
// kSpriteFvf and this stride, so field order and size must match the format with no padding.
static_assert(sizeof(SpriteVertex) == 28, "sprite vertex");
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Caps a batch at 4096 * 6 = 24576 vertices, or 8192 triangles, per draw call.
constexpr size_t kMaxBatchQuads = 4096;

struct RenderStateValue { D3DRENDERSTATETYPE state; DWORD value; };
struct StageStateValue { DWORD stage; D3DTEXTURESTAGESTATETYPE type; DWORD value; };
struct SamplerStateValue { D3DSAMPLERSTATETYPE type; DWORD value; };

// What the sprite sets: alpha-blended, alpha-tested, no depth, fog, lighting or culling,
// the texture modulated by the vertex colour, clamped bilinear sampling.
const RenderStateValue kRender[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},     {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ALPHATESTENABLE, TRUE},      {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0},                {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ZENABLE, D3DZB_FALSE},       {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},           {D3DRS_LIGHTING, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_STENCILENABLE, FALSE},       {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_SPECULARENABLE, FALSE},
};
// Disabling stage 1 ends the texture cascade there, so stages the caller set up beyond the first
// do not affect the quad.
const StageStateValue kStage[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_RESULTARG, D3DTA_CURRENT},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
const SamplerStateValue kSampler[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
};
// The counts come from the tables and size the arrays in SavedState, so a row added to a table is
// saved and restored without further changes.
constexpr size_t kRenderCount = sizeof kRender / sizeof kRender[0];
constexpr size_t kStageCount = sizeof kStage / sizeof kStage[0];
constexpr size_t kSamplerCount = sizeof kSampler / sizeof kSampler[0];

// The device state a sprite changes, as it was before.
struct SavedState {
  // Entry i belongs to row i of kRender, and likewise for the two arrays below. They hold nothing
  // usable until Save has run.
  DWORD render[kRenderCount];
  DWORD stage[kStageCount];
  DWORD sampler[kSamplerCount];
  DWORD fvf = 0;
  IDirect3DBaseTexture9* texture = nullptr;
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT streamOffset = 0, streamStride = 0;

  // GetTexture and GetStreamSource hand out references, which this object owns until Drop. Each
  // Save therefore needs a Restore or Drop before the next one, or those references would be lost.
  void Save(IDirect3DDevice9* d) {
    for (size_t i = 0; i < kRenderCount; ++i) d->GetRenderState(kRender[i].state, &render[i]);
    for (size_t i = 0; i < kStageCount; ++i) d->GetTextureStageState(kStage[i].stage, kStage[i].type, &stage[i]);
    for (size_t i = 0; i < kSamplerCount; ++i) d->GetSamplerState(0, kSampler[i].type, &sampler[i]);
    d->GetFVF(&fvf);
    d->GetTexture(0, &texture);
    // The sprite sets no stream itself, but DrawPrimitiveUP leaves stream 0 unset, so the caller's
    // binding has to be remembered.
    d->GetStreamSource(0, &stream, &streamOffset, &streamStride);
  }
  void Restore(IDirect3DDevice9* d) {
    for (size_t i = 0; i < kRenderCount; ++i) d->SetRenderState(kRender[i].state, render[i]);
    for (size_t i = 0; i < kStageCount; ++i) d->SetTextureStageState(kStage[i].stage, kStage[i].type, stage[i]);
    for (size_t i = 0; i < kSamplerCount; ++i) d->SetSamplerState(0, kSampler[i].type, sampler[i]);
    if (fvf) d->SetFVF(fvf);  // 0: nothing was set yet, and 0 is no vertex format to set
    d->SetTexture(0, texture);
    if (stream) d->SetStreamSource(0, stream, streamOffset, streamStride);
    // Last, because the pointers must stay valid until the device has taken its own references in
    // the calls above.
    Drop();
  }
  void Drop() {
    if (texture) texture->Release();
    if (stream) stream->Release();
    // Cleared so that a second Drop does nothing: the destructor calls it again after End has
    // already restored.
    texture = nullptr;
    stream = nullptr;
  }
};

// Runs before every draw call rather than once in Begin, so changes the caller makes to these
// states inside the bracket do not reach the sprite's quads.
void ApplySpriteState(IDirect3DDevice9* d) {
  for (const auto& s : kRender) d->SetRenderState(s.state, s.value);
  for (const auto& s : kStage) d->SetTextureStageState(s.stage, s.type, s.value);
  for (const auto& s : kSampler) d->SetSamplerState(0, s.type, s.value);
  d->SetFVF(kSpriteFvf);
}

class Sprite;
// The sprite whose batch is not drawn yet: another sprite flushes it before drawing so
// that everything reaches the target in call order (the stage's sprite around the shared).
Sprite* g_pending = nullptr;

// Reference counted: creation gives the caller one reference, and the private destructor leaves
// Release as the way to destroy it.
class Sprite final : public ID3DXSprite {
 public:
  explicit Sprite(IDirect3DDevice9* dev) : dev_(dev) { dev_->AddRef(); }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      // A sprite released inside its bracket still draws its batch and gives the caller's state
      // back. This has to come before the device reference is dropped.
      if (inBracket_) End();
      if (g_pending == this) g_pending = nullptr;
      dev_->Release();
      delete this;
    }
    return n;
  }
  HRESULT GetDevice(LPDIRECT3DDEVICE9* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    dev_->AddRef();
    *out = dev_;
    return S_OK;
  }

  HRESULT Begin() override {
    if (inBracket_) {
      plat::LogFailure("ID3DXSprite::Begin", "already inside Begin/End");
      return D3DERR_INVALIDCALL;
    }
    // The other sprite's quads go out before the state is saved, so its draw cannot disturb the
    // device between this Save and the first batch.
    FlushOther();
    saved_.Save(dev_);
    inBracket_ = true;
    return S_OK;
  }

  HRESULT Draw(LPDIRECT3DTEXTURE9 tex, const RECT* src, const D3DXVECTOR2* scaling,
               const D3DXVECTOR2* centre, FLOAT rotation, const D3DXVECTOR2* translation,
               D3DCOLOR colour) override {
    if (!tex) {
      plat::LogFailure("ID3DXSprite::Draw", "no texture");
      return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    if (FAILED(tex->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) {
      plat::LogFailure("ID3DXSprite::Draw", "the texture has no level 0");
      return D3DERR_INVALIDCALL;
    }
    // Without a source rectangle the whole of level 0 is used. The rectangle is in texels, and its
    // size is also the quad's size in pixels before scaling.
    RECT r = src ? *src : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    float w = float(r.right - r.left), h = float(r.bottom - r.top);
    if (w == 0 || h == 0) return S_OK;  // an empty rectangle covers no pixel
    float sx = scaling ? scaling->x : 1, sy = scaling ? scaling->y : 1;
    float cx = centre ? centre->x : 0, cy = centre ? centre->y : 0;
    float tx = translation ? translation->x : 0, ty = translation ? translation->y : 0;
    float c = cosf(rotation), s = sinf(rotation);
    // Texels to texture coordinates: left 16 and right 48 in a texture 64 wide give 0.25 and 0.75.
    float u0 = r.left / float(desc.Width), u1 = r.right / float(desc.Width);
    float v0 = r.top / float(desc.Height), v1 = r.bottom / float(desc.Height);
    // Scale about the corner, turn about the centre, move; then the half-pixel shift that
    // puts texel centres on pixel centres.
    auto place = [&](float px, float py, float u, float v) {
      // The centre is subtracted after scaling, so it is measured in scaled pixels: with a scale
      // of 2, the middle of a 64 by 32 source is (64, 32), not (32, 16).
      float x = px * sx - cx, y = py * sy - cy;
      SpriteVertex out;
      // With y pointing down, a positive angle turns clockwise on screen. For centre (32, 16), a
      // quarter turn and no translation, the top left corner is (-32, -16) relative to the centre,
      // turns to (16, -32) and lands at (47.5, -16.5).
      out.x = x * c - y * s + cx + tx - 0.5f;
      out.y = x * s + y * c + cy + ty - 0.5f;
      out.z = 0;
      out.rhw = 1;
      out.colour = colour;
      out.u = u;
      out.v = v;
      return out;
    };
    SpriteVertex a = place(0, 0, u0, v0), b = place(w, 0, u1, v0), d = place(w, h, u1, v1),
                 e = place(0, h, u0, v1);

    if (!inBracket_) {  // at once, with the caller's state restored afterwards
      FlushOther();
      SavedState saved;
      saved.Save(dev_);
      // Two triangles sharing the diagonal from a to d. A negative scale on one axis reverses
      // their winding, which does not matter because culling is off.
      SpriteVertex quad[6] = {a, b, d, a, d, e};
      ApplySpriteState(dev_);
      dev_->SetTexture(0, tex);
      HRESULT hr = dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SpriteVertex));
      // Restored whether or not the draw worked; hr keeps the draw's own result for the caller.
      saved.Restore(dev_);
      if (FAILED(hr)) plat::LogFailure("ID3DXSprite::Draw", "DrawPrimitiveUP failed (0x%08X)", unsigned(hr));
      return hr;
    }
    // FlushOther draws whatever is pending, this sprite included, so the test keeps a sprite from
    // cutting its own batch short at each Draw.
    if (g_pending && g_pending != this) FlushOther();
    // Must come before the texture is replaced, since Flush binds batchTexture_ for the quads
    // already collected. Testing the size before inserting keeps the batch within its cap.
    if (batchTexture_ != tex || batch_.size() >= kMaxBatchQuads * 6) Flush();
    if (batchTexture_ != tex) {
      // The quads are drawn later, so the batch holds its own reference in case the caller
      // releases the texture straight after Draw.
      tex->AddRef();
      ReleaseBatchTexture();
      batchTexture_ = tex;
    }
    SpriteVertex quad[6] = {a, b, d, a, d, e};
    batch_.insert(batch_.end(), quad, quad + 6);
    // Set after the insert, because a Flush earlier in this call clears it.
    g_pending = this;
    return S_OK;
  }

  HRESULT End() override {
    if (!inBracket_) {
      plat::LogFailure("ID3DXSprite::End", "no Begin");
      return D3DERR_INVALIDCALL;
    }
    // A failed draw is reported through hr, but the texture is still released, the state restored
    // and the bracket closed.
    HRESULT hr = Flush();
    ReleaseBatchTexture();
    saved_.Restore(dev_);
    inBracket_ = false;
    return hr;
  }

  HRESULT OnLostDevice() override {
    // Nothing of the sprite lives in the default pool; a batch in flight is drawn now.
    if (inBracket_) Flush();
    return S_OK;
  }
  HRESULT OnResetDevice() override { return S_OK; }

  HRESULT Flush() {
    // Cleared even when the batch is empty, so g_pending does not name a sprite with nothing to
    // draw.
    if (g_pending == this) g_pending = nullptr;
    if (batch_.empty()) return S_OK;
    ApplySpriteState(dev_);
    dev_->SetTexture(0, batchTexture_);
    HRESULT hr = dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(batch_.size() / 3), batch_.data(),
                                       sizeof(SpriteVertex));
    if (FAILED(hr)) plat::LogFailure("ID3DXSprite::End", "DrawPrimitiveUP failed (0x%08X)", unsigned(hr));
    // Emptied after a failed draw too, so the same quads are not sent again. The batch texture
    // stays held, and later draws with it can join a new batch directly.
    batch_.clear();
    return hr;
  }

 private:
  ~Sprite() { ReleaseBatchTexture(); saved_.Drop(); }

  void ReleaseBatchTexture() {
    if (batchTexture_) batchTexture_->Release();
    batchTexture_ = nullptr;
  }
  static void FlushOther() {
    if (g_pending) g_pending->Flush();
  }

  IDirect3DDevice9* dev_;
  ULONG refs_ = 1;
  bool inBracket_ = false;
  SavedState saved_;
  IDirect3DTexture9* batchTexture_ = nullptr;
  // Holds six vertices per quad, all using batchTexture_, in call order.
  std::vector<SpriteVertex> batch_;
};

}  // namespace

WIN_EXTERN_C HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 dev, LPD3DXSPRITE* out) {
  if (!dev || !out) {
    plat::LogFailure("D3DXCreateSprite", "null argument");
    return D3DERR_INVALIDCALL;
  }
  *out = new (std::nothrow) Sprite(dev);
  // The nothrow new yields null when memory runs out. On success the caller owns the sprite's
  // first reference, and the sprite keeps the device alive until that count reaches zero.
  return *out ? S_OK : E_OUTOFMEMORY;
}
