// DirectInput8Create and the DirectInput object: enumerating and opening game controllers.
#include <atomic>
#include <new>

#include "dinput/dinput_local.h"
#include "plat.h"

// ---------------------------------------------------------------- the standard joystick format
namespace {

// ofs is the byte offset of the value in DIJOYSTATE. DIDFT_OPTIONAL lets the format be used with a
// controller that lacks the object.
#define AXIS(guid, ofs) {&guid, ofs, DIDFT_OPTIONAL | DIDFT_AXIS | DIDFT_ANYINSTANCE, DIDOI_ASPECTPOSITION}
#define POV(ofs) {&GUID_POV, ofs, DIDFT_OPTIONAL | DIDFT_POV | DIDFT_ANYINSTANCE, 0}
// Buttons start at byte 48, after eight 4-byte axes and four 4-byte hats, and take one byte each,
// so button 31 sits at 79, the last byte of the structure.
#define BUTTON(n) {nullptr, 48 + n, DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0}

// Both sliders share one GUID and differ only in offset. The array isn't const because
// DIDATAFORMAT holds a plain pointer to it.
DIOBJECTDATAFORMAT g_joystickObjects[] = {
    AXIS(GUID_XAxis, 0), AXIS(GUID_YAxis, 4), AXIS(GUID_ZAxis, 8), AXIS(GUID_RxAxis, 12),
    AXIS(GUID_RyAxis, 16), AXIS(GUID_RzAxis, 20), AXIS(GUID_Slider, 24), AXIS(GUID_Slider, 28),
    POV(32), POV(36), POV(40), POV(44),
    BUTTON(0), BUTTON(1), BUTTON(2), BUTTON(3), BUTTON(4), BUTTON(5), BUTTON(6), BUTTON(7),
    BUTTON(8), BUTTON(9), BUTTON(10), BUTTON(11), BUTTON(12), BUTTON(13), BUTTON(14), BUTTON(15),
    BUTTON(16), BUTTON(17), BUTTON(18), BUTTON(19), BUTTON(20), BUTTON(21), BUTTON(22), BUTTON(23),
    BUTTON(24), BUTTON(25), BUTTON(26), BUTTON(27), BUTTON(28), BUTTON(29), BUTTON(30), BUTTON(31),
};
#undef AXIS
#undef POV
#undef BUTTON

}  // namespace

extern "C" const DIDATAFORMAT c_dfDIJoystick = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE),
    sizeof(g_joystickObjects) / sizeof(g_joystickObjects[0]), g_joystickObjects};
// 8 axes, 4 hats and 32 buttons.
static_assert(sizeof(g_joystickObjects) / sizeof(g_joystickObjects[0]) == 44);

extern "C" const GUID c_DIPropertyIds[DIPROP_ID_COUNT] = {};

// ---------------------------------------------------------------- the DirectInput object
namespace plat::dinput {
namespace {

// Each object owns one hold on SDL's joystick subsystem. DirectInput8Create takes it before
// construction and the destructor gives it back, so an object made without that step would release
// a hold it never had.
class DirectInput final : public IDirectInput8A {
 public:
  DirectInput() = default;
  ~DirectInput() { ReleaseSdlJoystick(); }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectInput8A) {
      AddRef();
      *out = static_cast<IDirectInput8A*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ is gone once the object deletes itself. The
    // atomic decrement lets just one thread see 0.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8A* out, LPUNKNOWN outer) override {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    // Expects an instance GUID, as EnumDevices reports in guidInstance. The opened source is then
    // moved into the device.
    std::unique_ptr<JoystickSource> source = OpenController(rguid);
    if (!source) {
      LogFailure("IDirectInput8::CreateDevice", "no attached game controller has this GUID");
      return DIERR_DEVICENOTREG;
    }
    *out = NewJoystickDevice(std::move(source));
    return *out ? DI_OK : DIERR_OUTOFMEMORY;
  }

  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                      DWORD flags) override {
    if (!callback) return DIERR_INVALIDPARAM;
    if (flags & ~DWORD(DIEDFL_ATTACHEDONLY)) {
      LogFailure("IDirectInput8::EnumDevices", "flags 0x%X are not provided", unsigned(flags));
      return DIERR_INVALIDPARAM;
    }
    // Only game controllers exist here: the keyboard and mouse are read through Win32.
    if (devType != DI8DEVCLASS_GAMECTRL && GET_DIDEVICE_TYPE(devType) != DI8DEVTYPE_JOYSTICK &&
        GET_DIDEVICE_TYPE(devType) != DI8DEVTYPE_GAMEPAD) {
      LogFailure("IDirectInput8::EnumDevices", "device type 0x%X: only game controllers",
                 unsigned(devType));
      return DIERR_INVALIDPARAM;
    }
    // Every controller we know of is attached, so both flag values list the same devices.
    for (const AttachedController& c : ListAttachedControllers()) {
      // Only the low byte, the main type, is compared, so a request for game pads skips joysticks
      // whatever their subtype.
      if (devType != DI8DEVCLASS_GAMECTRL && GET_DIDEVICE_TYPE(devType) != LOBYTE(c.devType))
        continue;
      // This lives on the stack for one pass, so a callback must copy what it wants to keep.
      DIDEVICEINSTANCEA di{};
      di.dwSize = sizeof di;
      di.guidInstance = c.instance;
      di.guidProduct = c.product;
      di.dwDevType = c.devType;
      std::string name = Utf8ToCp932(c.name);
      // A name too long for the field is cut and still terminated. Passing it through "%s" keeps
      // percent signs in it from being read as formats.
      snprintf(di.tszInstanceName, sizeof di.tszInstanceName, "%s", name.c_str());
      snprintf(di.tszProductName, sizeof di.tszProductName, "%s", name.c_str());
      di.wUsagePage = 0x01;  // generic desktop
      di.wUsage = LOBYTE(c.devType) == DI8DEVTYPE_GAMEPAD ? 0x05 : 0x04;
      if (callback(&di, ref) == DIENUM_STOP) break;
    }
    // Finding no controller, or being stopped by the callback, is also a success.
    return DI_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace
}  // namespace plat::dinput

// *out is cleared before the other checks, so each later failure leaves the caller with null. Only
// version 0x0800 exactly is accepted: 0x0700 is reported as old and 0x0801 as too new.
extern "C" HRESULT WINAPI DirectInput8Create(HINSTANCE hinst, DWORD version, REFIID riid,
                                             LPVOID* out, LPUNKNOWN outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_NOAGGREGATION;
  if (version < 0x0800) {
    plat::LogFailure("DirectInput8Create", "version 0x%X is older than 0x0800", unsigned(version));
    return DIERR_OLDDIRECTINPUTVERSION;
  }
  if (version > 0x0800) {
    plat::LogFailure("DirectInput8Create", "version 0x%X is newer than 0x0800", unsigned(version));
    return DIERR_BETADIRECTINPUTVERSION;
  }
  if (!hinst) {
    plat::LogFailure("DirectInput8Create", "no instance handle");
    return DIERR_INVALIDPARAM;
  }
  if (!(riid == IID_IDirectInput8A)) {
    plat::LogFailure("DirectInput8Create", "only IID_IDirectInput8A is provided");
    return DIERR_NOINTERFACE;
  }
  // Taken after all argument checks, so the returns above have nothing to undo.
  if (!plat::dinput::AcquireSdlJoystick()) return DIERR_GENERIC;
  auto* di = new (std::nothrow) plat::dinput::DirectInput();
  if (!di) {
    // No object exists whose destructor could do this, so the hold is given back by hand.
    plat::dinput::ReleaseSdlJoystick();
    return DIERR_OUTOFMEMORY;
  }
  *out = static_cast<IDirectInput8A*>(di);
  // The object starts with a count of 1, and that reference now belongs to the caller.
  return DI_OK;
}
