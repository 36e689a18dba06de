// The Direct3D 9 facade's private classes: the Direct3D object, the device and its
// resources. They record what the caller sets and hand GL work to GlContext.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "d3d9.h"
#include "ffp.h"
#include "formats.h"
#include "gl_context.h"
#include "states.h"

namespace d3d9 {

class Device;

// Reference counting shared by the resources. refs_ are the caller's references; binds_
// are the device's own hold on an object it has bound. A resource holds one reference on
// its device while the caller holds any on the resource, and is deleted when both counts
// are 0 (the device deletes bound leftovers when it goes).
template <class Iface>
class Object : public Iface {
 public:
  explicit Object(Device* device);
  // A resource the caller had let go while the device still held it bound (GetTexture,
  // GetStreamSource hand it back) takes its hold on the device again.
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  DWORD SetPriority(DWORD p) override {
    DWORD old = priority_;
    priority_ = p;
    return old;
  }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}

  void Bind() { ++binds_; }
  void Unbind();
  Device* device() const { return device_; }
  virtual ~Object() = default;

 protected:
  Device* device_;
  std::atomic<ULONG> refs_{1};
  ULONG binds_ = 0;
  DWORD priority_ = 0;
};

class Texture;

class Surface final : public Object<IDirect3DSurface9> {
 public:
  enum class Kind { TextureLevel, BackBuffer, AutoDepth, RenderTarget, DepthStencil };
  Surface(Device* device, Kind kind, const FormatInfo& format, uint32_t width, uint32_t height,
          D3DPOOL pool, DWORD usage, bool lockable, Texture* owner, uint32_t level);
  ~Surface() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetContainer(REFIID riid, void** ppContainer) override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  // The device's hold while bound as render target or depth surface.
  void BindTarget();
  void UnbindTarget();

  Kind kind() const { return kind_; }
  bool isDepth() const { return format_->depth; }
  const FormatInfo& format() const { return *format_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  GLuint colorTexture() const;
  GLint level() const { return level_; }
  GLuint depthRenderbuffer() const { return rb_; }
  // References the caller holds on an implicit surface (back buffer, automatic depth).
  ULONG callerRefs() const { return refs_; }

 private:
  Kind kind_;
  const FormatInfo* format_;
  uint32_t width_, height_;
  D3DPOOL pool_;
  DWORD usage_;
  bool lockable_;
  Texture* owner_;
  uint32_t level_;
  GLuint tex_ = 0;  // colour surfaces of their own
  GLuint rb_ = 0;   // depth surfaces
  bool locked_ = false;
  bool lockReadOnly_ = false;
  RECT lockRect_{};
  std::vector<uint8_t> lockBuf_;
};

class Texture final : public Object<IDirect3DTexture9> {
 public:
  Texture(Device* device, const FormatInfo& format, uint32_t width, uint32_t height,
          uint32_t levels, DWORD usage, D3DPOOL pool);
  ~Texture() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD LODNew) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

  GLuint glTexture() const { return tex_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  const FormatInfo& format() const { return *format_; }
  uint32_t levelWidth(uint32_t l) const { return levels_[l].width; }
  uint32_t levelHeight(uint32_t l) const { return levels_[l].height; }

 private:
  struct Level {
    uint32_t width, height, pitch;
    // The CPU copy: empty for render targets, and for a managed level whose texels are
    // only in the GL texture (readBack) until a lock brings them back.
    std::vector<uint8_t> data;
    bool readBack = false;
    bool uploaded = false;  // false: the GL texture still holds the zeros it was made with
    bool keepCopy = false;  // locked again after an upload: updated, so the copy stays
    Surface* surface = nullptr;
    bool locked = false;
    RECT lockRect{};
    DWORD lockFlags = 0;
  };
  void DropCopyIfRestorable(Level& lv);
  const FormatInfo* format_;
  DWORD usage_;
  D3DPOOL pool_;
  DWORD lod_ = 0;
  std::vector<Level> levels_;
  GLuint tex_ = 0;
};

template <class Iface, class Desc>
class Buffer : public Object<Iface> {
 public:
  Buffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, DWORD fvf, D3DPOOL pool, bool index);
  ~Buffer() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  D3DRESOURCETYPE GetType() override { return isIndex_ ? D3DRTYPE_INDEXBUFFER : D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(Desc* pDesc) override;

  GLuint glBuffer() const { return buffer_; }
  UINT length() const { return static_cast<UINT>(data_.size()); }
  const uint8_t* bytes() const { return data_.data(); }
  D3DFORMAT format() const { return format_; }
  D3DPOOL pool() const { return pool_; }
  // An index buffer's largest index among count indices from first (the buffer's format),
  // from maxima per block of indices kept at each Unlock: no scan of the indices per draw.
  uint32_t MaxIndex(size_t first, size_t count) const;

 private:
  static constexpr size_t kIndexBlock = 256;
  void UpdateBlockMaxima(size_t loByte, size_t hiByte);
  uint32_t IndexAt(size_t i) const;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> blockMax_;  // index buffers: the largest index of each block
  DWORD usage_;
  D3DFORMAT format_;
  DWORD fvf_;
  D3DPOOL pool_;
  bool isIndex_;
  GLuint buffer_ = 0;
  int locks_ = 0;
  size_t dirtyLo_ = SIZE_MAX, dirtyHi_ = 0;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class Direct3D final : public IDirect3D9 {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                          D3DFORMAT BackBufferFormat, BOOL bWindowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) override;

 private:
  std::atomic<ULONG> refs_{1};
};

// The capabilities our device reports.
void FillCaps(D3DCAPS9* caps, D3DDEVTYPE type);
// Why present parameters are refused, or null.
const char* CheckPresentParameters(const D3DPRESENT_PARAMETERS& pp);

}  // namespace d3d9
