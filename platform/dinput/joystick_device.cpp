// The opened game controller: data format, cooperative level, properties, acquisition and
// reading, with DirectInput's documented results.
#include <atomic>
#include <cstddef>
#include <new>

#include "dinput/dinput_local.h"
#include "plat.h"

namespace plat::dinput {
namespace {

// Number of axis slots in DIJOYSTATE, lX to lRz and then the two sliders. It sizes min_ and max_
// and bounds both the offsets SetProperty takes and the axes GetDeviceState fills.
constexpr int kAxes = 8;
constexpr LONG kDefaultMin = 0;
constexpr LONG kDefaultMax = 65535;

// Compares by content, so a caller's own copy of the standard format passes. The order of the
// objects counts, and a null object array in the first format fails before the loop can read it.
bool SameFormat(const DIDATAFORMAT& a, const DIDATAFORMAT& b) {
  if (a.dwSize != b.dwSize || a.dwObjSize != b.dwObjSize || a.dwFlags != b.dwFlags ||
      a.dwDataSize != b.dwDataSize || a.dwNumObjs != b.dwNumObjs || !a.rgodf)
    return false;
  for (DWORD i = 0; i < a.dwNumObjs; ++i) {
    const DIOBJECTDATAFORMAT& x = a.rgodf[i];
    const DIOBJECTDATAFORMAT& y = b.rgodf[i];
    if (x.dwOfs != y.dwOfs || x.dwType != y.dwType || x.dwFlags != y.dwFlags) return false;
    // The GUID pointer is optional in an object entry. Both must be null or both set before the
    // next line may dereference them.
    if ((x.pguid == nullptr) != (y.pguid == nullptr)) return false;
    if (x.pguid && !(*x.pguid == *y.pguid)) return false;
  }
  return true;
}

// Turns a property into its position in c_DIPropertyIds. SetProperty's ids 2 and 4 are such
// positions, so reordering that table means changing them too.
int PropertyIndex(REFGUID g) {
  std::ptrdiff_t i = &g - c_DIPropertyIds;
  return (i >= 0 && i < DIPROP_ID_COUNT) ? int(i) : -1;
}

// A device starts unacquired and needs SetDataFormat before Acquire. From then on Poll and
// GetDeviceState both go through Sample, which refreshes raw_ and drops the acquisition when the
// controller or the required focus is gone. The caller must then call Acquire again. The data
// format, axis mode and ranges are refused while acquired_ is set.
class JoystickDevice final : public IDirectInputDevice8A {
 public:
  explicit JoystickDevice(std::unique_ptr<JoystickSource> source) : source_(std::move(source)) {
    for (int i = 0; i < kAxes; ++i) {
      min_[i] = kDefaultMin;
      max_[i] = kDefaultMax;
    }
  }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectInputDevice8A) {
      AddRef();
      *out = static_cast<IDirectInputDevice8A*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // Destroying the object at zero also destroys source_. The count is copied to a local because
  // refs_ no longer exists after the delete.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetDataFormat(LPCDIDATAFORMAT df) override {
    if (!df) return DIERR_INVALIDPARAM;
    if (acquired_) return DIERR_ACQUIRED;
    // The address test is a shortcut for the usual argument; other pointers are compared field by
    // field.
    if (df != &c_dfDIJoystick && !SameFormat(*df, c_dfDIJoystick)) {
      LogFailure("IDirectInputDevice8::SetDataFormat",
                 "only the standard joystick format (c_dfDIJoystick) is provided");
      return DIERR_INVALIDPARAM;
    }
    formatSet_ = true;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
    const DWORD known = DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND;
    // Comparing the two negations is an exclusive or: one of each pair must be given.
    // DISCL_FOREGROUND alone fails here because it names no access mode.
    bool oneAccess = !(flags & DISCL_EXCLUSIVE) != !(flags & DISCL_NONEXCLUSIVE);
    bool oneScope = !(flags & DISCL_FOREGROUND) != !(flags & DISCL_BACKGROUND);
    if ((flags & ~known) || !oneAccess || !oneScope) {
      LogFailure("IDirectInputDevice8::SetCooperativeLevel", "flags 0x%X are not valid for a "
                 "joystick", unsigned(flags));
      return DIERR_INVALIDPARAM;
    }
    // Acquire and Sample test the focus of this window, so a foreground level needs one. A
    // background level may pass null.
    if ((flags & DISCL_FOREGROUND) && !hwnd) {
      LogFailure("IDirectInputDevice8::SetCooperativeLevel", "foreground level without a window");
      return DIERR_INVALIDPARAM;
    }
    // Exclusive access is granted trivially: nothing else in this process opens the device
    // through DirectInput.
    foreground_ = (flags & DISCL_FOREGROUND) != 0;
    hwnd_ = hwnd;
    return DI_OK;
  }

  HRESULT SetProperty(REFGUID prop, LPCDIPROPHEADER ph) override {
    if (!ph || ph->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    int id = PropertyIndex(prop);
    if (id == 2) {  // DIPROP_AXISMODE
      if (ph->dwSize != sizeof(DIPROPDWORD) || ph->dwHow != DIPH_DEVICE || ph->dwObj != 0)
        return DIERR_INVALIDPARAM;
      if (acquired_) return DIERR_ACQUIRED;
      DWORD mode = reinterpret_cast<const DIPROPDWORD*>(ph)->dwData;
      if (mode == DIPROPAXISMODE_ABS) return DI_OK;
      LogFailure("IDirectInputDevice8::SetProperty", "axis mode %u: only absolute axes",
                 unsigned(mode));
      // Relative mode is a valid value that is not provided, while other values are simply wrong,
      // hence two different errors.
      return mode == DIPROPAXISMODE_REL ? DIERR_UNSUPPORTED : DIERR_INVALIDPARAM;
    }
    if (id == 4) {  // DIPROP_RANGE
      if (ph->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
      if (acquired_) return DIERR_ACQUIRED;
      const auto* r = reinterpret_cast<const DIPROPRANGE*>(ph);
      // Equal ends are refused as well: 5 to 5 leaves no range to map into.
      if (r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
      int first = 0, last = kAxes - 1;
      if (ph->dwHow == DIPH_BYOFFSET) {
        // Offsets are bytes into DIJOYSTATE with four bytes per axis. Offset 4 is lY and gives
        // index 1; 2 falls inside an axis and 32 is the first POV, so both are not found.
        if (ph->dwObj % 4 != 0 || ph->dwObj >= kAxes * 4) return DIERR_OBJECTNOTFOUND;
        first = last = int(ph->dwObj / 4);
      } else if (ph->dwHow != DIPH_DEVICE || ph->dwObj != 0) {
        LogFailure("IDirectInputDevice8::SetProperty", "range: how %u is not provided",
                   unsigned(ph->dwHow));
        return DIERR_INVALIDPARAM;
      }
      for (int i = first; i <= last; ++i) {
        min_[i] = r->lMin;
        max_[i] = r->lMax;
      }
      return DI_OK;
    }
    LogFailure("IDirectInputDevice8::SetProperty", "property %d is not provided", id);
    return DIERR_UNSUPPORTED;
  }

  // Focus is checked before the controller is read, so an unfocused foreground device reports
  // DIERR_OTHERAPPHASPRIO even when it is also unplugged. S_FALSE comes last and therefore also
  // means that the controller is attached.
  HRESULT Acquire() override {
    if (!formatSet_) return DIERR_INVALIDPARAM;
    if (foreground_ && !WindowHasFocus(hwnd_)) return DIERR_OTHERAPPHASPRIO;
    source_->Read(&raw_);
    if (!raw_.attached) return DIERR_UNPLUGGED;
    if (acquired_) return S_FALSE;
    acquired_ = true;
    return DI_OK;
  }

  HRESULT Unacquire() override {
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

  HRESULT Poll() override { return Sample(); }

  // The state is built in a local and copied at the end, so a failed call leaves the caller's
  // buffer untouched.
  HRESULT GetDeviceState(DWORD size, LPVOID data) override {
    if (!data || size != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
    HRESULT hr = Sample();
    if (FAILED(hr)) return hr;
    // Zeroing gives axes and buttons the controller lacks their value of 0.
    DIJOYSTATE s{};
    LONG* axes = &s.lX;  // lX..lRz and both sliders are eight consecutive LONGs
    for (int i = 0; i < raw_.axisCount && i < kAxes; ++i)
      axes[i] = MapAxis(raw_.axes[i], min_[i], max_[i]);
    // All bits set means centred. A controller without a hat, or with hat at -1, keeps this value.
    for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    if (raw_.hasHat && raw_.hat >= 0) s.rgdwPOV[0] = DWORD(raw_.hat);
    for (int i = 0; i < raw_.buttonCount && i < 32; ++i) s.rgbButtons[i] = raw_.buttons[i] ? 0x80 : 0;
    memcpy(data, &s, sizeof s);
    return DI_OK;
  }

 private:
  // Takes a fresh reading. An acquired device that lost its controller or its window's
  // focus reports the loss once and is then no longer acquired.
  HRESULT Sample() {
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (foreground_ && !WindowHasFocus(hwnd_)) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    source_->Read(&raw_);
    if (!raw_.attached) {
      acquired_ = false;
      return DIERR_INPUTLOST;
    }
    return DI_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::unique_ptr<JoystickSource> source_;
  RawJoystick raw_;
  bool formatSet_ = false;
  bool acquired_ = false;
  bool foreground_ = false;  // no level set: non-exclusive background, as documented
  HWND hwnd_ = nullptr;
  LONG min_[kAxes];
  LONG max_[kAxes];
};

// GetDeviceState walks the axes as one array and SetProperty divides offsets by four. Both need
// the sliders at index 6 (byte 24) and the eight LONGs to end at byte 32.
static_assert(offsetof(DIJOYSTATE, rglSlider) == 24 && offsetof(DIJOYSTATE, rgdwPOV) == 32 &&
              offsetof(DIJOYSTATE, rgbButtons) == 48);

}  // namespace

// The caller receives the first reference, or null when memory runs out.
IDirectInputDevice8A* NewJoystickDevice(std::unique_ptr<JoystickSource> source) {
  return new (std::nothrow) JoystickDevice(std::move(source));
}

}  // namespace plat::dinput
