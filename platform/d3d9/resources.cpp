// Textures, surfaces and vertex and index buffers. A lockable resource keeps a CPU copy:
// locks hand out a pointer into it, unlocks upload what was locked. A managed texture of a
// format GL gives back byte for byte holds its texels in GL alone between locks: a lock reads
// the level back into a copy, and its unlock drops it again.
#include <algorithm>
#include <cstring>

#include "device.h"
#include "plat.h"

namespace d3d9 {

// The comma expression logs first and then yields D3DERR_INVALIDCALL, so a single return statement
// both reports the failing call and ends it.
#define FAIL(call, ...) (plat::LogFailure(call, __VA_ARGS__), D3DERR_INVALIDCALL)

// ---------------------------------------------------------------- Object

template <class I>
Object<I>::Object(Device* device) : device_(device) {
  // The object holds one device reference for as long as callers hold it, whatever their number;
  // Release gives it back when refs_ reaches 0.
  device_->AddRef();
}

template <class I>
ULONG Object<I>::AddRef() {
  ULONG now = ++refs_;
  // An object can stand at 0 references and still be alive because the device has it bound. Coming
  // back from 0 to 1 must take the device reference again, since Release gave it up on the way
  // down.
  if (now == 1) device_->AddRef();
  return now;
}

template <class I>
ULONG Object<I>::Release() {
  ULONG left = --refs_;
  if (left == 0) {
    // The device pointer is copied first because the delete below destroys the member. The device
    // is released last because the destructors still reach GL through device_.
    Device* d = device_;
    // Still bound: the device deletes it when it lets go (possibly as d goes below).
    if (binds_ == 0) delete this;
    d->Release();
  }
  return left;
}

template <class I>
void Object<I>::Unbind() {
  // Release and Unbind share the decision to delete: whichever brings the second of the two counts
  // to 0 destroys the object. With refs_ at 0 the object no longer holds a device reference, yet
  // its destructor uses device_, so the device must still be alive here.
  if (--binds_ == 0 && refs_ == 0) delete this;
}

template <class I>
HRESULT Object<I>::GetDevice(IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return FAIL("GetDevice", "null result pointer");
  device_->AddRef();
  *ppDevice = device_;
  return D3D_OK;
}

namespace {

bool IsResourceIid(REFIID riid) { return riid == IID_IUnknown || riid == IID_IDirect3DResource9; }

// The rectangle to lock: all of a w x h level, or the given one checked against it.
bool LockArea(const RECT* r, uint32_t w, uint32_t h, RECT* out) {
  // A null rectangle asks for the whole level.
  if (!r) {
    *out = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    return true;
  }
  // Right and bottom are exclusive, so {0, 0, 64, 64} fits a 64 x 64 level. An empty rectangle
  // such as {10, 0, 10, 5} is refused too, because its left is not below its right.
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom ||
      r->right > static_cast<LONG>(w) || r->bottom > static_cast<LONG>(h))
    return false;
  *out = *r;
  return true;
}

// Of these flags the lock methods below act on D3DLOCK_READONLY alone; the others are accepted
// without effect, and a bit outside the set fails the lock.
constexpr DWORD kLockFlags = D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE |
                             D3DLOCK_NOSYSLOCK | D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE;

}  // namespace

// ---------------------------------------------------------------- Surface

Surface::Surface(Device* device, Kind kind, const FormatInfo& format, uint32_t width, uint32_t height,
                 D3DPOOL pool, DWORD usage, bool lockable, Texture* owner, uint32_t level)
    : Object(device), kind_(kind), format_(&format), width_(width), height_(height), pool_(pool),
      usage_(usage), lockable_(lockable), owner_(owner), level_(level) {
  if (kind == Kind::TextureLevel || kind == Kind::BackBuffer || kind == Kind::AutoDepth) {
    // These live as long as their container: the caller's references go to it.
    device_->Release();
    refs_ = 0;
  }
  // Only stand-alone surfaces are counted here, and the destructor tests the same two kinds so
  // that the count balances. A texture level is covered by its texture's own count.
  if (kind == Kind::RenderTarget || kind == Kind::DepthStencil) device_->ResourceCreated(pool);
  // A texture level gets no storage of its own: colorTexture() hands out the texture of its owner
  // instead.
  if (format.depth && kind != Kind::TextureLevel) {
    rb_ = device_->glc().NewRenderbuffer(format.internalFormat, width, height);
  } else if (kind == Kind::BackBuffer || kind == Kind::RenderTarget) {
    tex_ = device_->glc().NewTexture(format, width, height, 1);
  }
}

Surface::~Surface() {
  if (kind_ == Kind::RenderTarget || kind_ == Kind::DepthStencil) device_->ResourceDestroyed(pool_);
  device_->glc().DeleteTexture(tex_);
  device_->glc().DeleteRenderbuffer(rb_);
}

GLuint Surface::colorTexture() const { return owner_ ? owner_->glTexture() : tex_; }

HRESULT Surface::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsResourceIid(riid) || riid == IID_IDirect3DSurface9) {
    AddRef();
    *ppv = static_cast<IDirect3DSurface9*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() {
  // A level's count is its texture's, so holding one level keeps the whole texture alive. For the
  // back buffer and the automatic depth surface each reference also takes one on the device: three
  // AddRef calls add three there, where Object::AddRef adds one only on leaving 0.
  switch (kind_) {
    case Kind::TextureLevel:
      return owner_->AddRef();
    case Kind::BackBuffer:
    case Kind::AutoDepth:
      device_->AddRef();
      return ++refs_;
    default:
      return Object::AddRef();
  }
}

ULONG Surface::Release() {
  switch (kind_) {
    case Kind::TextureLevel:
      return owner_->Release();
    case Kind::BackBuffer:
    case Kind::AutoDepth: {
      // At 0 the surface holds no device reference, so a surplus Release must neither wrap the
      // count nor take one from the device.
      if (refs_ == 0) return 0;
      // The result is saved before the device is released, because that release may end the device
      // and this surface with it.
      ULONG left = --refs_;
      device_->Release();
      return left;
    }
    default:
      return Object::Release();
  }
}

void Surface::BindTarget() {
  // The back buffer and the automatic depth surface fall through without a bind, since they live
  // as long as the device. UnbindTarget must test the same kinds, or the bind count drifts and the
  // object leaks or dies while bound.
  if (kind_ == Kind::TextureLevel)
    owner_->Bind();
  else if (kind_ == Kind::RenderTarget || kind_ == Kind::DepthStencil)
    Bind();
}

void Surface::UnbindTarget() {
  if (kind_ == Kind::TextureLevel)
    owner_->Unbind();
  else if (kind_ == Kind::RenderTarget || kind_ == Kind::DepthStencil)
    Unbind();
}

HRESULT Surface::GetContainer(REFIID riid, void** ppContainer) {
  if (!ppContainer) return FAIL("IDirect3DSurface9::GetContainer", "null result pointer");
  if (owner_) return owner_->QueryInterface(riid, ppContainer);
  return device_->QueryInterface(riid, ppContainer);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return FAIL("IDirect3DSurface9::GetDesc", "null description pointer");
  d->Format = format_->format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->MultiSampleQuality = 0;
  d->Width = width_;
  d->Height = height_;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  // A texture level is locked by its texture, under the texture's rules. This comes before the
  // lockable_ test, so the false that GetSurfaceLevel passes for it has no effect.
  if (owner_) return owner_->LockRect(level_, out, rect, flags);
  const char* call = "IDirect3DSurface9::LockRect";
  if (!out) return FAIL(call, "null locked-rectangle pointer");
  if (flags & ~kLockFlags) return FAIL(call, "unknown lock flags 0x%x", flags);
  if (format_->depth || !lockable_) return FAIL(call, "the surface is not lockable");
  if (locked_) return FAIL(call, "the surface is already locked");
  RECT r;
  if (!LockArea(rect, width_, height_, &r)) return FAIL(call, "the rectangle lies outside the surface");
  // Draws still waiting in the batch may target this surface; they have to reach GL before its
  // pixels are read.
  device_->FlushBatch();
  uint32_t w = r.right - r.left, h = r.bottom - r.top;
  // The buffer covers just the locked rectangle, as 4-byte BGRA pixels. A 10 x 5 rectangle takes
  // 200 bytes with a pitch of 40, wherever it lies on the surface.
  lockBuf_.assign(size_t(w) * h * 4, 0);
  device_->glc().ReadTexture(tex_, 0, r.left, r.top, w, h, w, lockBuf_.data());
  locked_ = true;
  lockReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
  lockRect_ = r;
  out->Pitch = static_cast<INT>(w * 4);
  out->pBits = lockBuf_.data();
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (owner_) return owner_->UnlockRect(level_);
  if (!locked_) return FAIL("IDirect3DSurface9::UnlockRect", "the surface is not locked");
  uint32_t w = lockRect_.right - lockRect_.left, h = lockRect_.bottom - lockRect_.top;
  // After a read-only lock nothing is sent back, so whatever was written through its pointer is
  // lost with the buffer.
  if (!lockReadOnly_)
    device_->glc().UploadTexture(tex_, *format_, 0, lockRect_.left, lockRect_.top, w, h, w, lockBuf_.data());
  locked_ = false;
  lockBuf_.clear();
  // Clearing alone would keep the capacity allocated. The pointer handed out by LockRect is
  // invalid from here on.
  lockBuf_.shrink_to_fit();
  return D3D_OK;
}

// ---------------------------------------------------------------- Texture

namespace {
// Formats whose GL storage gives back, byte for byte, what was uploaded. A format with
// unused bits (X8R8G8B8 and the like) is stored without them, so its copy stays.
bool ReadsBackExactly(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A8 || f == D3DFMT_L8 || f == D3DFMT_A8L8;
}
}  // namespace

Texture::Texture(Device* device, const FormatInfo& format, uint32_t width, uint32_t height,
                 uint32_t levels, DWORD usage, D3DPOOL pool)
    : Object(device), format_(&format), usage_(usage), pool_(pool) {
  device_->ResourceCreated(pool);
  // A render-target texture gets no CPU copy, because LockRect refuses it.
  bool cpuCopy = !(usage & D3DUSAGE_RENDERTARGET);
  levels_.resize(levels);
  for (uint32_t l = 0; l < levels; ++l) {
    Level& lv = levels_[l];
    // Each level halves the size, rounding down but never below 1: level 5 of a 64 x 16 texture is
    // 2 x 1.
    lv.width = std::max(1u, width >> l);
    lv.height = std::max(1u, height >> l);
    lv.pitch = lv.width * format.bytesPerPixel;
    if (pool == D3DPOOL_MANAGED && ReadsBackExactly(format.format))
      lv.readBack = true;  // zero-filled in GL until its first lock
    else if (cpuCopy)
      lv.data.assign(size_t(lv.pitch) * lv.height, 0);
  }
  tex_ = device_->glc().NewTexture(format, width, height, levels);
}

Texture::~Texture() {
  // GetSurfaceLevel makes these on demand and the texture owns them. References to them are
  // counted on the texture, so none is left when it is destroyed.
  for (Level& lv : levels_) delete lv.surface;
  device_->ResourceDestroyed(pool_);
  device_->glc().DeleteTexture(tex_);
}

HRESULT Texture::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsResourceIid(riid) || riid == IID_IDirect3DBaseTexture9 || riid == IID_IDirect3DTexture9) {
    AddRef();
    *ppv = static_cast<IDirect3DTexture9*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

DWORD Texture::SetLOD(DWORD lod) {
  // Only managed textures have a level of detail; others report 0 and keep it.
  if (pool_ != D3DPOOL_MANAGED) return 0;
  DWORD old = lod_;
  // The value is clamped to the last level: on a texture of 4 levels, asking for 9 stores 3.
  lod_ = std::min<DWORD>(lod, GetLevelCount() - 1);
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* d) {
  if (level >= levels_.size())
    return FAIL("IDirect3DTexture9::GetLevelDesc", "level %u of a texture of %zu", level, levels_.size());
  if (!d) return FAIL("IDirect3DTexture9::GetLevelDesc", "null description pointer");
  d->Format = format_->format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->MultiSampleType = D3DMULTISAMPLE_NONE;
  d->MultiSampleQuality = 0;
  d->Width = levels_[level].width;
  d->Height = levels_[level].height;
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
  if (level >= levels_.size())
    return FAIL("IDirect3DTexture9::GetSurfaceLevel", "level %u of a texture of %zu", level, levels_.size());
  if (!out) return FAIL("IDirect3DTexture9::GetSurfaceLevel", "null result pointer");
  Level& lv = levels_[level];
  // The surface is made on the first request and kept, so asking again for a level returns the
  // same pointer. The AddRef below lands on this texture.
  if (!lv.surface)
    lv.surface = new Surface(device_, Surface::Kind::TextureLevel, *format_, lv.width, lv.height, pool_, usage_,
                             false, this, level);
  lv.surface->AddRef();
  *out = lv.surface;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  const char* call = "IDirect3DTexture9::LockRect";
  if (level >= levels_.size()) return FAIL(call, "level %u of a texture of %zu", level, levels_.size());
  if (!out) return FAIL(call, "null locked-rectangle pointer");
  if (flags & ~kLockFlags) return FAIL(call, "unknown lock flags 0x%x", flags);
  if (usage_ & D3DUSAGE_RENDERTARGET) return FAIL(call, "a render-target texture is not lockable");
  if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC))
    return FAIL(call, "a default-pool texture without D3DUSAGE_DYNAMIC is not lockable");
  Level& lv = levels_[level];
  if (lv.locked) return FAIL(call, "level %u is already locked", level);
  RECT r;
  if (!LockArea(rect, lv.width, lv.height, &r))
    return FAIL(call, "the rectangle (%d, %d, %d, %d) lies outside level %u (%u x %u)", rect->left, rect->top,
                rect->right, rect->bottom, level, lv.width, lv.height);
  // A draw still waiting in the batch must see the texture as it was (a read-only lock
  // changes nothing).
  if (!(flags & D3DLOCK_READONLY)) device_->FlushBatch();
  if (lv.readBack) {
    // The texels live in the GL texture only: bring them back for this lock. A level written
    // again after its upload is one its owner updates: its copy stays from then on.
    lv.data.assign(size_t(lv.pitch) * lv.height, 0);
    // When nothing has been uploaded yet, the zeros just assigned already equal what GL holds, and
    // the read back is saved.
    if (lv.uploaded) device_->glc().DownloadTexture(tex_, *format_, level, lv.data.data());
    lv.readBack = false;
    // The first writing lock finds uploaded false, so its unlock drops the copy. A second one
    // finds it true and sets keepCopy; readBack then stays false and this block is not entered
    // again. A read-only lock leaves keepCopy false, so its copy is dropped at unlock.
    lv.keepCopy = lv.uploaded && !(flags & D3DLOCK_READONLY);
  }
  lv.locked = true;
  lv.lockRect = r;
  lv.lockFlags = flags;
  out->Pitch = static_cast<INT>(lv.pitch);
  // The pointer goes into the copy of the full level, hence the level's pitch. With 4-byte texels
  // and a width of 64, a rectangle starting at (8, 2) begins at byte 2 * 256 + 8 * 4 = 544.
  out->pBits = lv.data.data() + size_t(r.top) * lv.pitch + size_t(r.left) * format_->bytesPerPixel;
  return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
  const char* call = "IDirect3DTexture9::UnlockRect";
  if (level >= levels_.size()) return FAIL(call, "level %u of a texture of %zu", level, levels_.size());
  Level& lv = levels_[level];
  if (!lv.locked) return FAIL(call, "level %u is not locked", level);
  lv.locked = false;
  if (lv.lockFlags & D3DLOCK_READONLY) {
    DropCopyIfRestorable(lv);
    return D3D_OK;
  }
  const RECT& r = lv.lockRect;
  const uint8_t* src = lv.data.data() + size_t(r.top) * lv.pitch + size_t(r.left) * format_->bytesPerPixel;
  // The source rows lie a full level width apart, not a rectangle width, so lv.width is passed as
  // the row length.
  device_->glc().UploadTexture(tex_, *format_, level, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               lv.width, src);
  // Without this mark the next lock of a dropped copy would skip the download and hand out zeros.
  lv.uploaded = true;
  DropCopyIfRestorable(lv);
  return D3D_OK;
}

void Texture::DropCopyIfRestorable(Level& lv) {
  // A managed texture keeps its texels in the GL texture, which outlives a Reset; the CPU
  // copy is dropped until a lock needs it again.
  if (pool_ != D3DPOOL_MANAGED || lv.keepCopy || !ReadsBackExactly(format_->format)) return;
  // Swapping with an empty vector frees the memory, which clear() would not. From here lv.data
  // must not be read until LockRect sees readBack and fills it again.
  std::vector<uint8_t>().swap(lv.data);
  lv.readBack = true;
}

HRESULT Texture::AddDirtyRect(const RECT* rect) {
  // Every unlock uploads at once, so nothing is ever pending.
  if (rect && (rect->left >= rect->right || rect->top >= rect->bottom))
    return FAIL("IDirect3DTexture9::AddDirtyRect", "an empty rectangle");
  return D3D_OK;
}

// ---------------------------------------------------------------- Buffers

template <class I, class D>
Buffer<I, D>::Buffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, DWORD fvf, D3DPOOL pool,
                     bool index)
    : Object<I>(device), data_(length, 0), usage_(usage), format_(format), fvf_(fvf), pool_(pool),
      isIndex_(index) {
  this->device_->ResourceCreated(pool);
  buffer_ = this->device_->glc().NewBuffer(index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER, length);
  // The zeros are uploaded so that the GL buffer and data_ agree from the start; later unlocks
  // send only the range that was locked.
  this->device_->glc().UploadBuffer(buffer_, 0, length, data_.data());
  if (isIndex_) {
    size_t isize = format_ == D3DFMT_INDEX32 ? 4 : 2;
    // The division rounds up so that a partly filled last block has an entry too. Zero is already
    // the right maximum, as all the data is zero.
    blockMax_.assign((length / isize + kIndexBlock - 1) / kIndexBlock, 0);  // zero-filled
  }
}

template <class I, class D>
uint32_t Buffer<I, D>::IndexAt(size_t i) const {
  if (format_ == D3DFMT_INDEX32) {
    uint32_t v;
    // Copying the bytes avoids reading the byte array through a pointer of another type.
    memcpy(&v, data_.data() + i * 4, 4);
    return v;
  }
  uint16_t v;
  memcpy(&v, data_.data() + i * 2, 2);
  return v;
}

template <class I, class D>
void Buffer<I, D>::UpdateBlockMaxima(size_t loByte, size_t hiByte) {
  const size_t isize = format_ == D3DFMT_INDEX32 ? 4 : 2, count = data_.size() / isize;
  // The byte range is widened to whole indices and then to whole blocks: with 16-bit indices,
  // bytes 5 to 9 touch indices 2 to 4. The end counts one past the last index, so a range ending
  // on a block boundary also rescans the next block, which costs time but changes nothing.
  const size_t first = loByte / isize / kIndexBlock, last = (hiByte + isize - 1) / isize / kIndexBlock;
  for (size_t b = first; b <= last && b < blockMax_.size(); ++b) {
    // The block is scanned again in full from the CPU copy, because overwriting its largest index
    // can lower the maximum.
    uint32_t hi = 0;
    for (size_t i = b * kIndexBlock, end = std::min(count, (b + 1) * kIndexBlock); i < end; ++i)
      hi = std::max(hi, IndexAt(i));
    blockMax_[b] = hi;
  }
}

template <class I, class D>
uint32_t Buffer<I, D>::MaxIndex(size_t first, size_t count) const {
  // This also keeps first + count - 1 from wrapping when both are 0.
  if (count == 0) return 0;
  const size_t last = first + count - 1;
  uint32_t hi = 0;
  // The answer is an upper bound, not the exact maximum: a block counts whole even if the range
  // covers only part of it. Blocks past the end of the buffer are skipped. Writes made under an
  // open lock show up only after the last Unlock.
  for (size_t b = first / kIndexBlock; b <= last / kIndexBlock && b < blockMax_.size(); ++b)
    hi = std::max(hi, blockMax_[b]);
  return hi;
}

template <class I, class D>
Buffer<I, D>::~Buffer() {
  this->device_->ResourceDestroyed(pool_);
  this->device_->glc().DeleteBuffer(buffer_);
}

template <class I, class D>
HRESULT Buffer<I, D>::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  const IID& own = isIndex_ ? IID_IDirect3DIndexBuffer9 : IID_IDirect3DVertexBuffer9;
  if (IsResourceIid(riid) || riid == own) {
    this->AddRef();
    *ppv = static_cast<I*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

template <class I, class D>
HRESULT Buffer<I, D>::Lock(UINT offset, UINT size, void** out, DWORD flags) {
  const char* call = isIndex_ ? "IDirect3DIndexBuffer9::Lock" : "IDirect3DVertexBuffer9::Lock";
  if (!out) return FAIL(call, "null data pointer");
  if (flags & ~kLockFlags) return FAIL(call, "unknown lock flags 0x%x", flags);
  // The size is compared with what remains after the offset, since offset + size could wrap in 32
  // bits; the first test keeps the subtraction from wrapping in turn.
  if (offset > data_.size() || (size && size > data_.size() - offset))
    return FAIL(call, "bytes %u to %u of a buffer of %zu", offset, offset + size, data_.size());
  if (size == 0) size = static_cast<UINT>(data_.size() - offset);
  // Locks may nest. The writing ones merge into one dirty range, sent at the last Unlock: locking
  // bytes 0 to 16 and 64 to 80 uploads 0 to 80.
  ++locks_;
  if (!(flags & D3DLOCK_READONLY)) {
    dirtyLo_ = std::min<size_t>(dirtyLo_, offset);
    dirtyHi_ = std::max<size_t>(dirtyHi_, size_t(offset) + size);
  }
  *out = data_.data() + offset;
  return D3D_OK;
}

template <class I, class D>
HRESULT Buffer<I, D>::Unlock() {
  if (locks_ == 0)
    return FAIL(isIndex_ ? "IDirect3DIndexBuffer9::Unlock" : "IDirect3DVertexBuffer9::Unlock",
                "the buffer is not locked");
  if (--locks_ == 0 && dirtyHi_ > dirtyLo_) {
    this->device_->glc().UploadBuffer(buffer_, dirtyLo_, dirtyHi_ - dirtyLo_, data_.data() + dirtyLo_);
    if (isIndex_) UpdateBlockMaxima(dirtyLo_, dirtyHi_);
    // These values are neutral for the min and max in Lock, so the next writing lock sets both
    // bounds. If only read-only locks follow, the high bound stays below the low one and nothing
    // is uploaded.
    dirtyLo_ = SIZE_MAX;
    dirtyHi_ = 0;
  }
  return D3D_OK;
}

// GetDesc is specialised per buffer type because the two descriptions differ: only the vertex one
// carries the FVF. Both specialisations must stand before the explicit instantiations below.
template <>
HRESULT Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return FAIL("IDirect3DVertexBuffer9::GetDesc", "null description pointer");
  *d = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_,
                            static_cast<UINT>(data_.size()), fvf_};
  return D3D_OK;
}

template <>
HRESULT Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return FAIL("IDirect3DIndexBuffer9::GetDesc", "null description pointer");
  *d = D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, static_cast<UINT>(data_.size())};
  return D3D_OK;
}

// The template bodies live in this file alone, so other files link against these instantiations; a
// new interface type needs its own line here.
template class Object<IDirect3DSurface9>;
template class Object<IDirect3DTexture9>;
template class Object<IDirect3DVertexBuffer9>;
template class Object<IDirect3DIndexBuffer9>;
template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

}  // namespace d3d9
