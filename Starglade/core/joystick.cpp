// The joystick wrapper on DirectInput 8.
#include "core/joystick.h"

// Opens one game controller through DirectInput and turns each reading into a JoyFlags bit set.
// Create has to come before SetupJoystick, whose enumeration callback leaves the opened device in
// g_JoyDevice; GetJoyState then polls that device and hands its record to DecodeJoyState. The
// interface pointers are globals shared by all CDirectInput objects, and the constructor clears
// them, so a second object must not be made while one is in use.
CDirectInput g_JoyInput;
IDirectInput8A* g_DirectInput = nullptr;
IDirectInputDevice8A* g_JoyDevice = nullptr;

namespace {

// A controller that keeps reporting lost input (unplugged) must not hold up the frame.
constexpr int kAcquireTries = 3;

// Stops at the first result other than lost input, be it success or another failure. GetJoyState
// can call this twice in one reading, so a dead controller costs at most 2 * 3 = 6 Acquire calls.
void Reacquire() {
  for (int i = 0; i < kAcquireTries; ++i)
    if (g_JoyDevice->Acquire() != DIERR_INPUTLOST) return;
}

}  // namespace

CDirectInput::CDirectInput() : flags(0), present(0) {
  g_DirectInput = nullptr;
  g_JoyDevice = nullptr;
}

int CDirectInput::Create(HWND window, HINSTANCE instance) {
  if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                reinterpret_cast<void**>(&g_DirectInput), nullptr))) {
    g_DirectInput = nullptr;
    MessageBoxA(window, "DirectInputオブジェクト作成に失敗", "CDirectInput", MB_OK);
    return 0;
  }
  return 1;
}

BOOL CALLBACK EnumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
  if (FAILED(g_DirectInput->CreateDevice(instance->guidInstance, &g_JoyDevice, nullptr))) {
    g_JoyDevice = nullptr;
    return DIENUM_CONTINUE;
  }
  return DIENUM_STOP;
}

int CDirectInput::SetupJoystick(HWND window) {
  if (!g_DirectInput) return 0;
  g_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoystickCallback, nullptr,
                             DIEDFL_ATTACHEDONLY);
  if (!g_JoyDevice) return 0;
  if (FAILED(g_JoyDevice->SetDataFormat(&c_dfDIJoystick))) {
    MessageBoxA(nullptr, "データフォーマットの設定に失敗", "CDirectInput", MB_OK);
    return 0;
  }
  g_JoyDevice->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
  DIPROPDWORD mode = {};
  mode.diph.dwSize = sizeof mode;
  mode.diph.dwHeaderSize = sizeof mode.diph;
  mode.diph.dwObj = 0;
  mode.diph.dwHow = DIPH_DEVICE;
  mode.dwData = DIPROPAXISMODE_ABS;
  if (FAILED(g_JoyDevice->SetProperty(DIPROP_AXISMODE, &mode.diph))) {
    MessageBoxA(nullptr, "軸モードの設定に失敗", "DirectInput", MB_OK);
    return 0;
  }
  // The data format and axis mode come first because DirectInput refuses to change them on an
  // acquired device. A failure here is not fatal: GetJoyState acquires again when a read fails.
  g_JoyDevice->Acquire();
  present = 1;
  return 1;
}

JoyFlags DecodeJoyState(const DIJOYSTATE& state) {
  JoyFlags f = 0;
  if (state.lY < kJoyAxisCentre) f |= kJoyUp;
  if (state.lY > kJoyAxisCentre) f |= kJoyDown;
  if (state.lX < kJoyAxisCentre) f |= kJoyLeft;
  if (state.lX > kJoyAxisCentre) f |= kJoyRight;
  auto pressed = [&](int n) { return (state.rgbButtons[n] & 0x80) != 0; };
  if (pressed(1)) f |= kJoyButton1;
  if (pressed(0)) f |= kJoyButton0;
  if (pressed(2)) f |= kJoyButton2;
  if (pressed(3)) f |= kJoyButton3;
  // Button 4 gives 0x100, button 7 gives 0x100 << 3 = 0x800 and button 10 gives 0x4000.
  for (int n = 4; n <= 10; ++n)
    if (pressed(n)) f |= 0x100u << (n - 4);
  return f;
}

JoyFlags CDirectInput::GetJoyState() {
  if (!present) return 0;
  DIJOYSTATE state = {};
  flags = 0;
  if (FAILED(g_JoyDevice->Poll())) Reacquire();
  HRESULT hr = g_JoyDevice->GetDeviceState(sizeof state, &state);
  if (FAILED(hr)) {
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) Reacquire();
    // Nothing was read: no direction and no button, rather than the cleared record's axes
    // at 0 (which would read as up and left while the window is in the background).
    return flags;
  }
  flags = DecodeJoyState(state);
  return flags;
}

// Clearing present keeps GetJoyState away from the null device, and the null checks make a second
// call harmless.
void CDirectInput::Release() {
  if (g_JoyDevice) {
    g_JoyDevice->Unacquire();
    g_JoyDevice->Release();
    g_JoyDevice = nullptr;
  }
  if (g_DirectInput) {
    g_DirectInput->Release();
    g_DirectInput = nullptr;
  }
  present = 0;
}
