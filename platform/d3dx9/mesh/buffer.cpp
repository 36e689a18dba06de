// ID3DXBuffer: a reference-counted block of bytes.
#include <cstring>
#include <new>
#include <vector>

#include "d3dx9/mesh/mesh.h"
#include "plat.h"

namespace {

// Holds a sized block of bytes behind the COM buffer interface, freed when its last reference is
// released. D3DXCreateBuffer makes the block and CreateBufferFrom also fills it.
class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(size_t n) : bytes_(n) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXBuffer) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    // Objects come from new in D3DXCreateBuffer, so they must end here and nowhere else.
    if (n == 0) delete this;
    return n;
  }
  LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  // Starts at one: the creator already owns a reference.
  ULONG refs_ = 1;
};

}  // namespace

namespace d3dx {

HRESULT CreateBufferFrom(const void* data, size_t size, ID3DXBuffer** out) {
  HRESULT hr = D3DXCreateBuffer(DWORD(size), out);
  // An empty buffer has a null data pointer, so the copy is skipped.
  if (SUCCEEDED(hr) && size) memcpy((*out)->GetBufferPointer(), data, size);
  return hr;
}

}  // namespace d3dx

WIN_EXTERN_C HRESULT WINAPI D3DXCreateBuffer(DWORD n, LPD3DXBUFFER* out) {
  if (!out) {
    plat::LogFailure("D3DXCreateBuffer", "null argument");
    return D3DERR_INVALIDCALL;
  }
  // Turns the exception into an HRESULT so that it does not cross the C interface.
  try {
    *out = new Buffer(n);
  } catch (const std::bad_alloc&) {
    *out = nullptr;
    plat::LogFailure("D3DXCreateBuffer", "out of memory for %u bytes", unsigned(n));
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
