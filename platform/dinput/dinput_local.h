// Inside the DirectInput module: where joystick readings come from and how they are mapped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dinput.h"

namespace plat::dinput {

// One reading of a controller in SDL's terms.
struct RawJoystick {
  bool attached = false;
  int axisCount = 0;      // at most 8: X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
  int32_t axes[8] = {};   // -32768..32767, 0 at rest
  int buttonCount = 0;    // at most 32
  uint8_t buttons[32] = {};  // 1 pressed
  bool hasHat = false;
  int32_t hat = -1;       // -1 centred, else hundredths of degrees clockwise from up
};

// A controller that is attached now, as the enumeration offers it.
struct AttachedController {
  GUID instance;
  GUID product;
  DWORD devType;
  std::string name;  // UTF-8 from SDL; ASCII in practice
};

// Where readings come from: the test driver's journal when it mentions a joystick, else SDL.
class JoystickSource {
 public:
  virtual ~JoystickSource() = default;
  virtual void Read(RawJoystick* out) = 0;
};

// The controllers attached now (SDL's order, or the journal's one controller).
std::vector<AttachedController> ListAttachedControllers();
// Opens the controller with this instance GUID; null when it is not attached now.
std::unique_ptr<JoystickSource> OpenController(const GUID& instance);

// SDL's axis value (-32768..32767, 0 at rest) in the range lMin..lMax: the ends meet the
// ends and SDL's rest position reads exactly the centre lMin + (lMax - lMin) / 2.
LONG MapAxis(int32_t sdlValue, LONG lMin, LONG lMax);
// SDL's hat bits as a point-of-view value (hundredths of degrees, 0xFFFFFFFF centred).
DWORD HatBitsToPov(uint8_t sdlHat);

// Keeps SDL's joystick subsystem up while an object lives (reference counted by SDL).
bool AcquireSdlJoystick();
void ReleaseSdlJoystick();

// Whether the window of a foreground cooperative level has the focus. Tests may replace
// the query (null restores the window module's answer).
bool WindowHasFocus(HWND hwnd);
void SetFocusQueryForTests(bool (*query)(HWND));

// Makes the device object for a controller (joystick_device.cpp).
IDirectInputDevice8A* NewJoystickDevice(std::unique_ptr<JoystickSource> source);

}  // namespace plat::dinput
