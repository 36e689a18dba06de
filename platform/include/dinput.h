// dinput.h: DirectInput 8, the joystick part the game uses (ANSI interfaces only).
// Our own declarations, from the public documentation, in fixed-width types.
#pragma once

#include "wintypes.h"

#ifndef DIRECTINPUT_VERSION
// A source that needs another value must define it before including this header. The value is what
// callers normally pass as dwVersion to DirectInput8Create.
#define DIRECTINPUT_VERSION 0x0800
#endif

// ---------------------------------------------------------------- results
#define DI_OK S_OK
// This and the next two are success codes, so SUCCEEDED accepts them while a comparison with DI_OK
// does not.
#define DI_NOEFFECT S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_POLLEDDEVICE ((HRESULT)0x00000002L)
// The literals have the top bit set; the cast to HRESULT makes them negative, which is what FAILED
// tests.
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047EL)
#define DIERR_BETADIRECTINPUTVERSION ((HRESULT)0x80070481L)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154L)
#define DIERR_OBJECTNOTFOUND ((HRESULT)0x80070002L)
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015L)
#define DIERR_ACQUIRED ((HRESULT)0x800700AAL)
// Reading a device that is not acquired gives this; DIERR_INPUTLOST means an earlier acquisition
// was taken away. Both call for Acquire before the next read.
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000CL)
#define DIERR_INPUTLOST ((HRESULT)0x8007001EL)
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005L)
#define DIERR_NOAGGREGATION ((HRESULT)0x80040110L)
#define DIERR_UNPLUGGED ((HRESULT)0x80040209L)

// ---------------------------------------------------------------- identifiers
#ifdef __cplusplus
// {BF798030-483A-4DA2-AA99-5D64ED369700}
DEFINE_GUID(IID_IDirectInput8A, 0xBF798030, 0x483A, 0x4DA2, 0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36,
            0x97, 0x00);
// {54D41080-DC15-4833-A41B-748F73A38179}
DEFINE_GUID(IID_IDirectInputDevice8A, 0x54D41080, 0xDC15, 0x4833, 0xA4, 0x1B, 0x74, 0x8F, 0x73,
            0xA3, 0x81, 0x79);
#endif

// Object types of a data format.
DEFINE_GUID(GUID_XAxis, 0xA36D02E0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_YAxis, 0xA36D02E1, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_ZAxis, 0xA36D02E2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
// The rotation axes are not numbered in sequence with one another, so use the names rather than
// counting up from an earlier id.
DEFINE_GUID(GUID_RxAxis, 0xA36D02F4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RyAxis, 0xA36D02F5, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RzAxis, 0xA36D02E3, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Slider, 0xA36D02E4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Button, 0xA36D02F0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_POV, 0xA36D02F2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);

// ---------------------------------------------------------------- enumeration
#define DI8DEVCLASS_ALL 0
#define DI8DEVCLASS_DEVICE 1
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001

// Return values for the enumeration callback: zero ends the enumeration early.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

#define DI8DEVTYPE_JOYSTICK 0x14
#define DI8DEVTYPE_GAMEPAD 0x15
#define DI8DEVTYPEJOYSTICK_STANDARD 0x02
#define DI8DEVTYPEGAMEPAD_STANDARD 0x02
// The type is in the low byte and the subtype in the next: 0x0215 splits into gamepad 0x15 and
// subtype 0x02. Compare the extracted byte, not the whole dwDevType.
#define GET_DIDEVICE_TYPE(dwDevType) LOBYTE(dwDevType)
#define GET_DIDEVICE_SUBTYPE(dwDevType) HIBYTE(dwDevType)

// With MAX_PATH at 260 the fields add up to 4 + 16 + 16 + 4 + 260 + 260 + 16 + 2 + 2 = 580 bytes,
// without padding.
typedef struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  // Identifies this particular device and is the id to hand to CreateDevice; guidProduct is shared
  // by devices of the same model.
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  CHAR tszInstanceName[MAX_PATH];
  CHAR tszProductName[MAX_PATH];
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
} DIDEVICEINSTANCEA, *LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
static_assert(sizeof(DIDEVICEINSTANCEA) == 580, "DIDEVICEINSTANCEA");

// Called per device found. pvRef is the pointer given to EnumDevices, the way to reach the
// caller's state; copy what is needed from lpddi before returning.
typedef BOOL(CALLBACK* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA lpddi, LPVOID pvRef);

// ---------------------------------------------------------------- data formats
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// The union of the relative and absolute bits, so either kind of axis matches; DIDFT_BUTTON
// combines its two kinds likewise.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
#define DIDFT_ANYINSTANCE 0x00FFFF00
// Lets SetDataFormat succeed when the device has no matching object.
#define DIDFT_OPTIONAL 0x80000000
#define DIDOI_ASPECTPOSITION 0x00000100

#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

// Maps one device object to a place in the caller's state structure. Its size depends on the
// pointer width, so fill dwObjSize with sizeof rather than a constant.
typedef struct _DIOBJECTDATAFORMAT {
  const GUID* pguid;
  // Byte offset in the state structure: for DIJOYSTATE, lY is at 4 and the first button at 48.
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
} DIOBJECTDATAFORMAT, *LPDIOBJECTDATAFORMAT;
typedef const DIOBJECTDATAFORMAT* LPCDIOBJECTDATAFORMAT;

typedef struct _DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  // Size of the whole state structure, a multiple of 4; GetDeviceState must be called with the
  // same size.
  DWORD dwDataSize;
  DWORD dwNumObjs;
  LPDIOBJECTDATAFORMAT rgodf;
} DIDATAFORMAT, *LPDIDATAFORMAT;
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// Six axes (24 bytes), two sliders (8), four hats (16) and 32 button bytes make 80.
typedef struct DIJOYSTATE {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  LONG rglSlider[2];
  // Hundredths of a degree clockwise from up, so 9000 is right. A centred hat has 0xFFFF in its
  // low word, which must be tested before using the angle.
  DWORD rgdwPOV[4];
  // The high bit (0x80) is set while the button is down.
  BYTE rgbButtons[32];
} DIJOYSTATE, *LPDIJOYSTATE;
static_assert(sizeof(DIJOYSTATE) == 80, "DIJOYSTATE");

// The standard joystick format: absolute axes, into a DIJOYSTATE.
WIN_EXTERN_C const DIDATAFORMAT c_dfDIJoystick;

// ---------------------------------------------------------------- cooperative levels
#define DISCL_EXCLUSIVE 0x00000001
// SetCooperativeLevel wants one of exclusive or nonexclusive combined with one of foreground or
// background.
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
#define DISCL_NOWINKEY 0x00000010

// ---------------------------------------------------------------- properties
typedef struct DIPROPHEADER {
  // Size of the enclosing property structure, not of this header: a DIPROPRANGE has dwSize 24 and
  // dwHeaderSize 16.
  DWORD dwSize;
  DWORD dwHeaderSize;
  // Read according to dwHow: 0 with DIPH_DEVICE, a data format offset with DIPH_BYOFFSET.
  DWORD dwObj;
  DWORD dwHow;
} DIPROPHEADER, *LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;
static_assert(sizeof(DIPROPHEADER) == 16, "DIPROPHEADER");

typedef struct DIPROPDWORD {
  // Must stay first: SetProperty receives a pointer to this header and reaches the data behind it.
  DIPROPHEADER diph;
  DWORD dwData;
} DIPROPDWORD, *LPDIPROPDWORD;
typedef const DIPROPDWORD* LPCDIPROPDWORD;
static_assert(sizeof(DIPROPDWORD) == 20, "DIPROPDWORD");

typedef struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
} DIPROPRANGE, *LPDIPROPRANGE;
typedef const DIPROPRANGE* LPCDIPROPRANGE;
static_assert(sizeof(DIPROPRANGE) == 24, "DIPROPRANGE");

#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2
#define DIPH_BYUSAGE 3

#define DIPROPAXISMODE_ABS 0
#define DIPROPAXISMODE_REL 1
#define DIPROPRANGE_NOMIN ((LONG)0x80000000L)
#define DIPROPRANGE_NOMAX ((LONG)0x7FFFFFFFL)

// On Windows a property id is a small integer cast to a GUID reference. Such a reference
// would be misaligned here, so property n names entry n of this table instead; the
// implementation compares addresses, as Windows compares the integers.
#define DIPROP_ID_COUNT 32
// Identity is the element's address, so a copied GUID no longer names its property, whatever its
// contents.
WIN_EXTERN_C const GUID c_DIPropertyIds[DIPROP_ID_COUNT];
// prop must be from 0 to 31 and is not checked. DIPROP_RANGE, for example, is the element at index
// 4.
#define MAKEDIPROP(prop) (c_DIPropertyIds[prop])
#define DIPROP_BUFFERSIZE MAKEDIPROP(1)
#define DIPROP_AXISMODE MAKEDIPROP(2)
#define DIPROP_GRANULARITY MAKEDIPROP(3)
#define DIPROP_RANGE MAKEDIPROP(4)
// Dead zone and saturation are given in a DIPROPDWORD as ten-thousandths of the axis travel from
// its centre: 1000 is 10 percent.
#define DIPROP_DEADZONE MAKEDIPROP(5)
#define DIPROP_SATURATION MAKEDIPROP(6)

// ---------------------------------------------------------------- interfaces
#ifdef __cplusplus
// The opened device. Only the methods the game calls are provided.
struct IDirectInputDevice8A : public IUnknown {
  // Set the data format first when addressing objects by offset, and set properties such as the
  // range before Acquire. Taking the id by reference preserves the address that identifies it.
  virtual HRESULT SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pdiph) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Needs an acquired device and a cbData equal to the format's dwDataSize, 80 for c_dfDIJoystick.
  virtual HRESULT GetDeviceState(DWORD cbData, LPVOID lpvData) = 0;
  virtual HRESULT SetDataFormat(LPCDIDATAFORMAT lpdf) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) = 0;
  // Call before GetDeviceState so that devices which do not report changes by themselves are
  // brought up to date.
  virtual HRESULT Poll() = 0;
};
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8A;

struct IDirectInput8A : public IUnknown {
  // The caller owns the returned device and must Release it. pUnkOuter is NULL unless aggregating.
  virtual HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8A* lplpDirectInputDevice,
                               LPUNKNOWN pUnkOuter) = 0;
  virtual HRESULT EnumDevices(DWORD dwDevType, LPDIENUMDEVICESCALLBACKA lpCallback, LPVOID pvRef,
                              DWORD dwFlags) = 0;
};
typedef IDirectInput8A* LPDIRECTINPUT8A;

#define IDirectInput8 IDirectInput8A
#define IDirectInputDevice8 IDirectInputDevice8A
#define LPDIRECTINPUT8 LPDIRECTINPUT8A
#define LPDIRECTINPUTDEVICE8 LPDIRECTINPUTDEVICE8A
#endif
#define DIDEVICEINSTANCE DIDEVICEINSTANCEA
#define LPCDIDEVICEINSTANCE LPCDIDEVICEINSTANCEA
#define LPDIENUMDEVICESCALLBACK LPDIENUMDEVICESCALLBACKA

WIN_EXTERN_C_BEGIN
HRESULT WINAPI DirectInput8Create(HINSTANCE hinst, DWORD dwVersion, REFIID riidltf,
                                  LPVOID* ppvOut, LPUNKNOWN punkOuter);
WIN_EXTERN_C_END
