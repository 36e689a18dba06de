// The joystick wrapper: the first attached game controller, read as a JoyFlags bit set.
#pragma once

#include <windows.h>
#include <dinput.h>

// Bits of a reading; rebuilt from nothing on every reading.
typedef unsigned int JoyFlags;
enum : JoyFlags {
  kJoyUp = 0x0001,     // Y axis below its centre
  kJoyDown = 0x0002,   // Y axis above its centre
  kJoyLeft = 0x0004,   // X axis below its centre
  kJoyRight = 0x0008,  // X axis above its centre
  kJoyButton1 = 0x0010,  // the second button
  kJoyButton0 = 0x0020,  // the first button
  kJoyButton2 = 0x0040,
  kJoyButton3 = 0x0080,
  // buttons 4 to 10: 0x0100 << (n - 4)
};

// The axes' centre in the device's default range 0..65535.
constexpr LONG kJoyAxisCentre = 32767;

class CDirectInput {
 public:
  CDirectInput();
  // Creates the DirectInput object; 1, or 0 after a box owned by the window.
  int Create(HWND window, HINSTANCE instance);
  // Opens, configures and acquires the first attached controller that opens; 1, or 0 when
  // there is none or its set-up fails.
  int SetupJoystick(HWND window);
  // One reading; 0 when no joystick is present or it cannot be read now.
  JoyFlags GetJoyState();
  // Unacquires and releases the controller, then releases the DirectInput object.
  void Release();

  JoyFlags flags;  // the last reading
  int present;     // 1 once a joystick is open and acquired
};

// Turns a joystick state into JoyFlags: lX and lY against the centre, buttons 0 to 10 by the
// high bit of their byte.
JoyFlags DecodeJoyState(const DIJOYSTATE& state);

BOOL CALLBACK EnumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);

extern CDirectInput g_JoyInput;
extern IDirectInput8A* g_DirectInput;
extern IDirectInputDevice8A* g_JoyDevice;
