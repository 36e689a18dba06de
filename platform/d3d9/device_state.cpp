// The device's recorded state: creation, defaults, and every Set and Get of the
// fixed-function pipeline. Setters only record (ending a pending batch when a value
// changes); device_draw.cpp applies the state in one flush before each draw.
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "device.h"
#include "plat.h"

namespace d3d9 {

// State lives in st_ and a few bindings beside it, and the setters share one pattern: check the
// arguments, return early if the value is already set, announce the change, then store it. A
// refused call thus leaves the stored value as it was, and a redundant one costs no batch break.
// Init builds the GL context and the implicit surfaces and then fills in the defaults, in that
// order, as ResetState binds those surfaces. The destructor undoes this in reverse, with the GL
// context going after everything that uses it. Getters that hand out objects add a reference for
// the caller.
#define FAIL(call, ...) (plat::LogFailure(call, __VA_ARGS__), D3DERR_INVALIDCALL)

// Set at the end of a successful Init and cleared by the destructor, so it does not point at a
// half-built device. The last-frame saver finds the device through it.
Device* Device::live = nullptr;

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Computes a times b, each element summed from the zeros of r. Direct3D multiplies row vectors
// from the left, so a point goes through a first and then through b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

}  // namespace

Device::Device(Direct3D* parent, HWND focus, D3DDEVTYPE type, DWORD flags)
    : parent_(parent), focus_(focus), type_(type), flags_(flags) {
  // The device keeps its parent alive. The matching Release is the last step of the destructor.
  parent_->AddRef();
  // STARGLADE_LOSE_DEVICE=frame[,count]: the test driver's way to exercise recovery.
  if (const char* lose = getenv("STARGLADE_LOSE_DEVICE")) {
    // The count starts at 1 and keeps that value when sscanf finds only a frame. So \"120\" loses
    // the device at frame 120 for one Present, and \"120,3\" for three.
    unsigned long long frame = 0, count = 1;
    int n = sscanf(lose, "%llu,%llu", &frame, &count);
    // A text that does not start with a number gives n = 0, and a zero for either number is
    // refused too; loseAtFrame_ is then left alone.
    if (n >= 1 && frame > 0 && count > 0) {
      loseAtFrame_ = frame;
      loseCount_ = count;
    } else {
      plat::LogFailure("STARGLADE_LOSE_DEVICE", "'%s' is not frame[,count]; the device is never lost", lose);
    }
  }
}

// On false the device is not usable and live is not set. The GL context comes first, because the
// surfaces and the swap interval need it.
bool Device::Init(SDL_Window* window, const D3DPRESENT_PARAMETERS& pp) {
  if (!glc_.Create(window)) return false;
  pp_ = pp;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // The same defaults as in Reset, and they must be filled in before CreateImplicitSurfaces, which
  // takes its sizes and format from pp_.
  if (pp_.BackBufferWidth == 0) pp_.BackBufferWidth = w > 0 ? w : 640;
  if (pp_.BackBufferHeight == 0) pp_.BackBufferHeight = h > 0 ? h : 480;
  if (pp_.BackBufferFormat == D3DFMT_UNKNOWN) pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp_.BackBufferCount == 0) pp_.BackBufferCount = 1;
  if (!pp_.Windowed) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Pacing belongs to the frame clock (plat::FrameDone), not to the swap.
  SDL_GL_SetSwapInterval(0);
  if (!CreateImplicitSurfaces()) return false;
  ResetState();
  live = this;
  return true;
}

// Flushing and saving the last frame need a working GL context, and ReleaseBindings calls into the
// implicit surfaces, so the surfaces are deleted after it and the context after them.
Device::~Device() {
  FlushBatch();
  SaveLastFrame();
  ReleaseBindings();
  DestroyImplicitSurfaces();
  glc_.Destroy();
  if (live == this) live = nullptr;
  parent_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Only these two interfaces are answered. Any other id gets null and E_NOINTERFACE, with no
  // reference added.
  if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
    AddRef();
    *ppv = static_cast<IDirect3DDevice9*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG Device::Release() {
  // The count is kept in a local, because refs_ no longer exists once the object has deleted
  // itself.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Makes the back buffer and, if asked for, a depth surface of the same size, both from pp_. The
// formats must be known to FindFormat by now, because its results are dereferenced as they are.
bool Device::CreateImplicitSurfaces() {
  const FormatInfo* color = FindFormat(pp_.BackBufferFormat);
  backBuffer_ = new Surface(this, Surface::Kind::BackBuffer, *color, pp_.BackBufferWidth, pp_.BackBufferHeight,
                            D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                            (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, nullptr, 0);
  if (pp_.EnableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(pp_.AutoDepthStencilFormat);
    autoDepth_ = new Surface(this, Surface::Kind::AutoDepth, *depth, pp_.BackBufferWidth, pp_.BackBufferHeight,
                             D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false, nullptr, 0);
  }
  return true;
}

// These surfaces are deleted outright by the device, which is why Reset first makes sure that the
// caller holds no reference to them. Deleting a null autoDepth_ is harmless, and nulling both
// allows a repeated call.
void Device::DestroyImplicitSurfaces() {
  delete backBuffer_;
  delete autoDepth_;
  backBuffer_ = autoDepth_ = nullptr;
}

// Each pointer is nulled after its unbind, so a second call does nothing. Reset relies on that: it
// calls this before destroying the surfaces, and ResetState calls it again.
void Device::ReleaseBindings() {
  for (Texture*& t : st_.textures) {
    if (t) t->Unbind();
    t = nullptr;
  }
  if (stream_) stream_->Unbind();
  stream_ = nullptr;
  if (indices_) indices_->Unbind();
  indices_ = nullptr;
  if (renderTarget_) renderTarget_->UnbindTarget();
  renderTarget_ = nullptr;
  if (depthStencil_) depthStencil_->UnbindTarget();
  depthStencil_ = nullptr;
}

// Every state to the Direct3D default, as after creation and after Reset.
void Device::ResetState() {
  ReleaseBindings();
  // The defaults depend on the present parameters, as the depth test starts on or off with the
  // automatic depth buffer, so pp_ must be up to date.
  for (DWORD s = 0; s < kRenderStateCount; ++s) st_.rs[s] = RenderStateDefault(s, pp_.EnableAutoDepthStencil);
  for (DWORD st = 0; st < kMaxStages; ++st) {
    // Stage defaults depend on the stage as well as the state, because stage 0 starts out
    // modulating and the later stages start disabled. Sampler defaults are the same for each
    // sampler.
    for (DWORD t = 0; t < kStageStateCount; ++t) st_.tss[st][t] = StageStateDefault(st, t);
    for (DWORD t = 0; t < kSamplerStateCount; ++t) st_.ss[st][t] = SamplerStateInfo(t).def;
  }
  st_.world = st_.view = st_.proj = Identity();
  for (D3DMATRIX& m : st_.texm) m = Identity();
  st_.material = D3DMATERIAL9{};
  // Forgets the lights altogether and does not merely turn them off, so GetLight fails for each
  // index until it is set again.
  lights_.clear();
  fvf_ = 0;
  layout_ = FvfLayout{};
  streamOffset_ = streamStride_ = 0;
  // Requires CreateImplicitSurfaces to have run, since the back buffer becomes target 0 and is
  // bound at once. The depth surface may be null.
  renderTarget_ = backBuffer_;
  renderTarget_->BindTarget();
  depthStencil_ = autoDepth_;
  if (depthStencil_) depthStencil_->BindTarget();
  st_.viewport = D3DVIEWPORT9{0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
  // The state was replaced without going through Changing, so the serial is raised here by hand.
  ++uniformSerial_;
}

// To be called before the new value is stored: the flush draws the queued batch with the state it
// was issued under. Called afterwards, those draws would pick up the new state.
void Device::Changing() {
  FlushBatch();
  ++uniformSerial_;
}

// ---------------------------------------------------------------- transforms

namespace {
// Maps a transform state to its matrix, or to null if it has none here. Only world matrix 0 is
// kept, so the further world matrices used for vertex blending give null. tex must have 8 entries.
D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state, D3DMATRIX* world, D3DMATRIX* view, D3DMATRIX* proj,
                         D3DMATRIX* tex) {
  DWORD s = state;
  if (s == D3DTS_WORLD) return world;
  if (s == D3DTS_VIEW) return view;
  if (s == D3DTS_PROJECTION) return proj;
  // For example D3DTS_TEXTURE2 is D3DTS_TEXTURE0 + 2 and gives tex[2].
  if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &tex[s - D3DTS_TEXTURE0];
  return nullptr;
}
}  // namespace

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  D3DMATRIX* slot = TransformSlot(state, &st_.world, &st_.view, &st_.proj, st_.texm);
  if (!slot) return FAIL("SetTransform", "transform %u is not supported (world 0, view, projection, textures)",
                         static_cast<unsigned>(state));
  if (!m) return FAIL("SetTransform", "null matrix");
  // Compares bits, not numbers: 0.0 and -0.0 count as different, which costs no more than a
  // needless change, while an equal result means truly identical contents.
  if (memcmp(slot, m, sizeof *m) == 0) return D3D_OK;
  Touched();
  *slot = *m;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  D3DMATRIX* slot = TransformSlot(state, &st_.world, &st_.view, &st_.proj, st_.texm);
  if (!slot) return FAIL("GetTransform", "transform %u is not supported", static_cast<unsigned>(state));
  if (!m) return FAIL("GetTransform", "null matrix");
  *m = *slot;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  D3DMATRIX* slot = TransformSlot(state, &st_.world, &st_.view, &st_.proj, st_.texm);
  if (!slot) return FAIL("MultiplyTransform", "transform %u is not supported", static_cast<unsigned>(state));
  if (!m) return FAIL("MultiplyTransform", "null matrix");
  // No test for an unchanged value here, so even multiplying by the identity counts as a change.
  Touched();
  *slot = Multiply(*m, *slot);
  return D3D_OK;
}

// ---------------------------------------------------------------- viewport, material, lights

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp) return FAIL("SetViewport", "null viewport");
  // Added in 64 bits so that the sum cannot wrap: X = 4294967295 with Width = 2 would come out as
  // 1 in 32 bits and pass the test below.
  uint64_t right = uint64_t(vp->X) + vp->Width, bottom = uint64_t(vp->Y) + vp->Height;
  // Measured against the current render target, so the target has to be set first; SetRenderTarget
  // also overwrites the viewport.
  if (vp->Width == 0 || vp->Height == 0 || right > renderTarget_->width() || bottom > renderTarget_->height())
    return FAIL("SetViewport", "(%u, %u, %u x %u) does not lie inside the %u x %u render target", vp->X, vp->Y,
                vp->Width, vp->Height, renderTarget_->width(), renderTarget_->height());
  // The negated form refuses NaN as well. Equal MinZ and MaxZ are allowed, which puts everything
  // at one depth.
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
    return FAIL("SetViewport", "depth range %g to %g is not inside 0 to 1", vp->MinZ, vp->MaxZ);
  if (memcmp(vp, &st_.viewport, sizeof *vp) == 0) return D3D_OK;
  Touched();
  st_.viewport = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return FAIL("GetViewport", "null viewport");
  *vp = st_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
  if (!m) return FAIL("SetMaterial", "null material");
  if (memcmp(m, &st_.material, sizeof *m) == 0) return D3D_OK;
  Touched();
  st_.material = *m;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
  if (!m) return FAIL("GetMaterial", "null material");
  *m = st_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* l) {
  if (!l) return FAIL("SetLight", "null light");
  if (l->Type != D3DLIGHT_DIRECTIONAL)
    return FAIL("SetLight", "light %u: only directional lights are supported (type %u)", index,
                static_cast<unsigned>(l->Type));
  float len = std::sqrt(l->Direction.x * l->Direction.x + l->Direction.y * l->Direction.y +
                        l->Direction.z * l->Direction.z);
  // Refuses a zero vector, and a NaN length too, for which the comparison is false. Any other
  // length is accepted, and the direction is stored as given, not normalized.
  if (!(len > 0.0f)) return FAIL("SetLight", "light %u: a directional light needs a direction", index);
  auto it = lights_.find(index);
  // A light seen for the first time has nothing to compare with and always goes on to be stored.
  if (it != lights_.end() && memcmp(&it->second.light, l, sizeof *l) == 0) return D3D_OK;
  Changing();
  // A new light starts disabled until LightEnable turns it on. An existing one keeps its enabled
  // flag and only has its values replaced.
  if (it == lights_.end())
    lights_[index] = LightSlot{*l, false};
  else
    it->second.light = *l;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* l) {
  if (!l) return FAIL("GetLight", "null light");
  auto it = lights_.find(index);
  if (it == lights_.end()) return FAIL("GetLight", "light %u was never set", index);
  *l = it->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  auto it = lights_.find(index);
  // This happens for a disable as well: the light is then stored with its default values, stays
  // off, and the call succeeds.
  if (it == lights_.end()) {
    // Enabling a light never set gives it the default: white, shining along +z.
    D3DLIGHT9 def{};
    def.Type = D3DLIGHT_DIRECTIONAL;
    def.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    def.Direction = D3DVECTOR{0, 0, 1};
    it = lights_.emplace(index, LightSlot{def, false}).first;
  }
  bool on = enable != 0;
  if (it->second.enabled == on) return D3D_OK;
  if (on) {
    int count = 0;
    // The light itself is off at this point, so the count covers the others: with 7 enabled this
    // becomes the eighth, and with 8 it is refused. Turning a light off skips the limit.
    for (auto& [i, slot] : lights_) count += slot.enabled;
    if (count >= 8) return FAIL("LightEnable", "light %u: at most 8 lights are enabled at once", index);
  }
  Changing();
  it->second.enabled = on;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable) return FAIL("GetLightEnable", "null result pointer");
  auto it = lights_.find(index);
  if (it == lights_.end()) return FAIL("GetLightEnable", "light %u was never set", index);
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

// ---------------------------------------------------------------- states

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The entry sorts values into three cases: unknown states fail, DefaultOnly states accept
  // nothing but their default, and the rest go through the valid function if the entry has one.
  const StateInfo& info = RenderStateInfo(state);
  if (info.cls == StateClass::Unknown)
    return FAIL("SetRenderState", "render state %u does not exist", static_cast<unsigned>(state));
  if (info.cls == StateClass::DefaultOnly && value != info.def)
    return FAIL("SetRenderState", "%s = 0x%x is not supported (only its default 0x%x)", info.name, value, info.def);
  // A null valid function means that this state has no further limit on its value.
  if (info.valid && !info.valid(value))
    return FAIL("SetRenderState", "%s = 0x%x is not supported", info.name, value);
  if (st_.rs[state] == value) return D3D_OK;
  Touched();
  st_.rs[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value) return FAIL("GetRenderState", "null result pointer");
  // The class is tested before the array is read, so a state that does not exist is never used as
  // an index.
  if (RenderStateInfo(state).cls == StateClass::Unknown)
    return FAIL("GetRenderState", "render state %u does not exist", static_cast<unsigned>(state));
  *value = st_.rs[state];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  const StateInfo& info = StageStateInfo(type);
  if (stage >= kMaxStages) return FAIL("SetTextureStageState", "stage %u (there are 8)", stage);
  if (info.cls == StateClass::Unknown)
    return FAIL("SetTextureStageState", "texture stage state %u does not exist", static_cast<unsigned>(type));
  // The default is taken for this stage and not from info.def, because the same state can start
  // out differently on stage 0 and on later stages.
  DWORD def = StageStateDefault(stage, type);
  if (info.cls == StateClass::DefaultOnly && value != def)
    return FAIL("SetTextureStageState", "stage %u: %s = 0x%x is not supported (only its default 0x%x)", stage,
                info.name, value, def);
  if (info.valid && !info.valid(value))
    return FAIL("SetTextureStageState", "stage %u: %s = 0x%x is not supported", stage, info.name, value);
  if (st_.tss[stage][type] == value) return D3D_OK;
  Touched();
  st_.tss[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value) return FAIL("GetTextureStageState", "null result pointer");
  if (stage >= kMaxStages) return FAIL("GetTextureStageState", "stage %u (there are 8)", stage);
  if (StageStateInfo(type).cls == StateClass::Unknown)
    return FAIL("GetTextureStageState", "texture stage state %u does not exist", static_cast<unsigned>(type));
  *value = st_.tss[stage][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  const StateInfo& info = SamplerStateInfo(type);
  // The bound must hold before st_.ss is indexed below. Samplers and texture stages share the same
  // limit, kMaxStages.
  if (sampler >= kMaxStages) return FAIL("SetSamplerState", "sampler %u (there are 8)", sampler);
  if (info.cls == StateClass::Unknown)
    return FAIL("SetSamplerState", "sampler state %u does not exist", static_cast<unsigned>(type));
  if (info.cls == StateClass::DefaultOnly && value != info.def)
    return FAIL("SetSamplerState", "sampler %u: %s = 0x%x is not supported (only its default 0x%x)", sampler,
                info.name, value, info.def);
  if (info.valid && !info.valid(value))
    return FAIL("SetSamplerState", "sampler %u: %s = 0x%x is not supported", sampler, info.name, value);
  if (st_.ss[sampler][type] == value) return D3D_OK;
  Touched();
  st_.ss[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value) return FAIL("GetSamplerState", "null result pointer");
  if (sampler >= kMaxStages) return FAIL("GetSamplerState", "sampler %u (there are 8)", sampler);
  if (SamplerStateInfo(type).cls == StateClass::Unknown)
    return FAIL("GetSamplerState", "sampler state %u does not exist", static_cast<unsigned>(type));
  *value = st_.ss[sampler][type];
  return D3D_OK;
}

// ---------------------------------------------------------------- textures, vertex input

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* base) {
  if (stage >= kMaxStages) return FAIL("SetTexture", "stage %u (there are 8)", stage);
  Texture* t = nullptr;
  // A null texture is valid and empties the stage.
  if (base) {
    t = dynamic_cast<Texture*>(base);
    if (!t || t->device() != this) return FAIL("SetTexture", "stage %u: not a texture of this device", stage);
    if (t->pool() == D3DPOOL_SYSTEMMEM)
      return FAIL("SetTexture", "stage %u: a system-memory texture cannot be drawn with", stage);
  }
  // Compares pointers only, so setting the same texture again is no change even if its contents
  // are new.
  if (st_.textures[stage] == t) return D3D_OK;
  Touched();
  if (t) t->Bind();
  if (st_.textures[stage]) st_.textures[stage]->Unbind();
  st_.textures[stage] = t;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
  if (!out) return FAIL("GetTexture", "null result pointer");
  if (stage >= kMaxStages) return FAIL("GetTexture", "stage %u (there are 8)", stage);
  *out = st_.textures[stage];
  // An empty stage gives the caller null with D3D_OK, so the caller has to test the pointer before
  // using it.
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  FvfLayout layout;  // 0 is no vertex format: accepted, and draws then fail until one is set
  if (fvf != 0)
    if (const char* why = DecodeFvf(fvf, &layout)) return FAIL("SetFVF", "0x%x: %s", fvf, why);
  // The format is decoded before this test, and layout_ is stored together with fvf_, so the two
  // always describe the same format.
  if (fvf == fvf_) return D3D_OK;
  Touched();
  fvf_ = fvf;
  layout_ = layout;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return FAIL("GetFVF", "null result pointer");
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT n, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) {
  if (n != 0) return FAIL("SetStreamSource", "stream %u: only stream 0 is supported", n);
  VertexBuffer* vb = nullptr;
  if (data) {
    vb = dynamic_cast<VertexBuffer*>(data);
    if (!vb || vb->device() != this) return FAIL("SetStreamSource", "not a vertex buffer of this device");
    // An offset equal to the length passes. With a null buffer the offset is not checked, but it
    // is still recorded.
    if (offset > vb->length()) return FAIL("SetStreamSource", "offset %u past the buffer's %u bytes", offset, vb->length());
  }
  // All three values must match. The same buffer at a new offset is a change, because queued draws
  // were issued with the old one.
  if (vb == stream_ && offset == streamOffset_ && stride == streamStride_) return D3D_OK;
  Changing();
  // When only the offset or stride changes, vb and stream_ are the same object. Binding before
  // unbinding keeps it bound throughout.
  if (vb) vb->Bind();
  if (stream_) stream_->Unbind();
  stream_ = vb;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT n, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) {
  if (n != 0) return FAIL("GetStreamSource", "stream %u: only stream 0 is supported", n);
  if (!data || !offset || !stride) return FAIL("GetStreamSource", "null result pointer");
  *data = stream_;
  // The reference is for the caller. With no buffer set the result is null, and the call still
  // succeeds.
  if (stream_) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* data) {
  IndexBuffer* ib = nullptr;
  if (data) {
    ib = dynamic_cast<IndexBuffer*>(data);
    if (!ib || ib->device() != this) return FAIL("SetIndices", "not an index buffer of this device");
  }
  // Past this point the two pointers differ, so the bind and the unbind below act on different
  // buffers, either of which may be null.
  if (ib == indices_) return D3D_OK;
  Changing();
  if (ib) ib->Bind();
  if (indices_) indices_->Unbind();
  indices_ = ib;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** data) {
  if (!data) return FAIL("GetIndices", "null result pointer");
  *data = indices_;
  // As in GetStreamSource, no buffer gives null and D3D_OK.
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

}  // namespace d3d9
