// DirectInput 8 on SDL's virtual joystick: enumeration, reading, losing and regaining.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dinput.h"
#include "dinput/dinput_local.h"
#include "plat.h"
#include "testing/testing.h"

namespace {

// DirectInput8Create refuses a null instance, so the tests need some non-null value.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x400000)); }
// The number is never used as a real window here: the fixture installs FocusQuery, which ignores
// its argument.
HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1234)); }

// Global because the focus query is a plain function pointer and cannot carry state. SetUp sets it
// back to true for each test.
bool g_focused = true;
bool FocusQuery(HWND) { return g_focused; }

// Travels through EnumDevices as the reference pointer, bringing the limit in and the results out.
struct Found {
  std::vector<DIDEVICEINSTANCEA> devices;
  int stopAfter = 0;  // 0: never stop
};

// Copies each entry, since the pointer is only good during the callback. With stopAfter 1 the
// first device already answers DIENUM_STOP; with 0 the size is never compared.
BOOL CALLBACK Collect(LPCDIDEVICEINSTANCEA di, LPVOID ref) {
  auto* f = static_cast<Found*>(ref);
  f->devices.push_back(*di);
  return (f->stopAfter && int(f->devices.size()) >= f->stopAfter) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// Gives each test a DirectInput object and a focus state it can switch. Controllers are virtual
// SDL joysticks made by Attach, and device_ is filled by the test itself or by OpenFirst.
class DirectInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture holds its own subsystem reference, so virtual joysticks do not depend on the
    // lifetime of the objects under test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // The tests count devices and open the first one, which a real controller would upset.
    // TearDown still runs after a skip, hence its null checks.
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real controller is attached";
    ASSERT_EQ(DirectInput8Create(Instance(), 0x0800, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&di_), nullptr),
              DI_OK);
    g_focused = true;
    plat::dinput::SetFocusQueryForTests(FocusQuery);
  }
  void TearDown() override {
    // Removes the query first so that it cannot leak into tests outside this fixture.
    plat::dinput::SetFocusQueryForTests(nullptr);
    if (device_) device_->Release();
    if (di_) di_->Release();
    // Handles are closed before the subsystem reference below is given back.
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // Attaches a virtual controller and keeps a handle of our own to move its controls.
  SDL_Joystick* Attach(int axes = 2, int buttons = 12, int hats = 1) {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    handles_.push_back(j);
    return j;
  }
  // Looks the joystick up by instance id, because the index Attach received may have shifted
  // since.
  void Detach(SDL_Joystick* j) {
    SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
  }

  // A stop asked for by the callback still counts as success, so DI_OK is expected with and
  // without a limit.
  Found Enumerate(int stopAfter = 0) {
    Found f;
    f.stopAfter = stopAfter;
    EXPECT_EQ(di_->EnumDevices(DI8DEVCLASS_GAMECTRL, Collect, &f, DIEDFL_ATTACHEDONLY), DI_OK);
    return f;
  }

  // The game's set-up: first controller, standard format, foreground, absolute axes.
  void OpenFirst() {
    // Stopping after one device makes the choice the first in enumeration order.
    Found f = Enumerate(1);
    ASSERT_EQ(f.devices.size(), 1u);
    ASSERT_EQ(di_->CreateDevice(f.devices[0].guidInstance, &device_, nullptr), DI_OK);
    ASSERT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(device_->SetCooperativeLevel(FakeWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DI_OK);
    DIPROPDWORD mode{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE},
                     DIPROPAXISMODE_ABS};
    ASSERT_EQ(device_->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
    ASSERT_EQ(device_->Acquire(), DI_OK);
  }

  DIJOYSTATE Read() {
    DIJOYSTATE s;
    // The filler makes a field that GetDeviceState forgot to write show up as 0xCC bytes instead
    // of a believable zero.
    memset(&s, 0xCC, sizeof s);
    // GetDeviceState samples by itself, so Poll is not needed for fresh data. Calling both checks
    // that they agree on success.
    EXPECT_EQ(device_->Poll(), DI_OK);
    EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DI_OK);
    return s;
  }

  IDirectInput8A* di_ = nullptr;
  // Released by TearDown when set. A test that releases it early must set it to null, or it would
  // be released twice.
  IDirectInputDevice8A* device_ = nullptr;
  // Separate handles on the virtual joysticks, used to move their controls and closed in TearDown.
  std::vector<SDL_Joystick*> handles_;
};

// Needs no device. The cases next to zero catch a mapping that scales the whole span at once, and
// -40000 shows that input beyond SDL's range is clamped to the low end.
TEST(DirectInputMapping, AxesMeetTheEndsAndRestAtTheCentre) {
  struct Case { int32_t sdl; LONG lo, hi, expected; };
  const Case cases[] = {
      {-32768, 0, 65535, 0}, {-1, 0, 65535, 32766}, {0, 0, 65535, 32767},
      {1, 0, 65535, 32768},  {32767, 0, 65535, 65535}, {-32768, -1000, 1000, -1000},
      {0, -1000, 1000, 0},   {32767, -1000, 1000, 1000}, {-40000, 0, 65535, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::dinput::MapAxis(c.sdl, c.lo, c.hi), c.expected)
        << c.sdl << " in " << c.lo << ".." << c.hi;
}

TEST(DirectInputMapping, HatBitsGiveHundredthsOfDegrees) {
  EXPECT_EQ(plat::dinput::HatBitsToPov(SDL_HAT_CENTERED), 0xFFFFFFFFu);
  EXPECT_EQ(plat::dinput::HatBitsToPov(SDL_HAT_UP), 0u);
  EXPECT_EQ(plat::dinput::HatBitsToPov(SDL_HAT_RIGHTDOWN), 13500u);
  EXPECT_EQ(plat::dinput::HatBitsToPov(SDL_HAT_LEFT), 27000u);
}

// The version is tried on both sides of 0x0800, since older and newer ones have different errors.
TEST(DirectInputCreate, RefusesWrongVersionsInterfacesAndAggregation) {
  // Starts as a non-null value so that the null checks prove the call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectInput8Create(Instance(), 0x0700, IID_IDirectInput8A, &out, nullptr),
            DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DirectInput8Create(Instance(), 0x0900, IID_IDirectInput8A, &out, nullptr),
            DIERR_BETADIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(Instance(), 0x0800, IID_IUnknown, &out, nullptr),
            DIERR_NOINTERFACE);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr),
            DIERR_INVALIDPARAM);
  // The outer object only has to be non-null; the address of a local serves, as the call is
  // expected to refuse it.
  EXPECT_EQ(DirectInput8Create(Instance(), 0x0800, IID_IDirectInput8A, &out,
                               reinterpret_cast<IUnknown*>(&out)),
            DIERR_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
}

// An empty enumeration is still a success, while creating a device from an unknown GUID is an
// error that also clears the output pointer.
TEST_F(DirectInputTest, NoControllerEnumeratesNothing) {
  EXPECT_TRUE(Enumerate().devices.empty());
  IDirectInputDevice8A* d = reinterpret_cast<IDirectInputDevice8A*>(1);
  GUID nothing{};
  EXPECT_EQ(di_->CreateDevice(nothing, &d, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(d, nullptr);
  // Only game controllers exist here; asking for the keyboard is refused, not answered empty.
  Found f;
  EXPECT_EQ(di_->EnumDevices(DI8DEVCLASS_KEYBOARD, Collect, &f, 0), DIERR_INVALIDPARAM);
}

// Two identical controllers must differ in their instance GUID, since CreateDevice has nothing
// else to tell them apart by.
TEST_F(DirectInputTest, EnumerationOffersAttachedControllersInOrderAndStops) {
  Attach();
  Attach();
  Found all = Enumerate();
  ASSERT_EQ(all.devices.size(), 2u);
  EXPECT_NE(all.devices[0].guidInstance, all.devices[1].guidInstance);
  EXPECT_EQ(all.devices[0].dwSize, sizeof(DIDEVICEINSTANCEA));
  // Attach makes virtual joysticks of the game controller type, which the enumeration reports as
  // gamepads.
  EXPECT_EQ(GET_DIDEVICE_TYPE(all.devices[0].dwDevType), DI8DEVTYPE_GAMEPAD);
  EXPECT_STRNE(all.devices[0].tszProductName, "");
  EXPECT_EQ(Enumerate(1).devices.size(), 1u);
}

// Reads once at rest and once with controls moved, through one acquisition, so the second reading
// also proves that the state is sampled anew.
TEST_F(DirectInputTest, ReadsAxesButtonsAndHatInTheDefaultRange) {
  // Three axes leave lRx as the first slot without a control behind it, and twelve buttons make
  // index 11 the last real one.
  SDL_Joystick* j = Attach(3, 12, 1);
  OpenFirst();
  DIJOYSTATE s = Read();
  EXPECT_EQ(s.lX, 32767);  // SDL's rest position is exactly the centre
  EXPECT_EQ(s.lY, 32767);
  EXPECT_EQ(s.lZ, 32767);
  EXPECT_EQ(s.lRx, 0);  // axes the controller lacks read 0
  EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);
  for (BYTE b : s.rgbButtons) EXPECT_EQ(b, 0);

  SDL_JoystickSetVirtualAxis(j, 0, -32768);
  // One step off rest must give 32768, one above the centre of 32767.
  SDL_JoystickSetVirtualAxis(j, 1, 1);
  SDL_JoystickSetVirtualAxis(j, 2, 32767);
  SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED);
  // The last button; index 12 below checks that nothing spills past it.
  SDL_JoystickSetVirtualButton(j, 11, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT);
  s = Read();
  EXPECT_EQ(s.lX, 0);
  EXPECT_EQ(s.lY, 32768);
  EXPECT_EQ(s.lZ, 65535);
  EXPECT_EQ(s.rgbButtons[0], 0x80);
  EXPECT_EQ(s.rgbButtons[1], 0);
  EXPECT_EQ(s.rgbButtons[11], 0x80);
  EXPECT_EQ(s.rgbButtons[12], 0);
  EXPECT_EQ(s.rgdwPOV[0], 9000u);
}

// The second call narrows lY alone, so the reading must show the device-wide range on lX and the
// separate one on lY.
TEST_F(DirectInputTest, RangePropertyForTheDeviceAndForOneAxis) {
  SDL_Joystick* j = Attach();
  Found f = Enumerate(1);
  ASSERT_EQ(di_->CreateDevice(f.devices[0].guidInstance, &device_, nullptr), DI_OK);
  ASSERT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DI_OK);
  DIPROPRANGE all{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -1000, 1000};
  ASSERT_EQ(device_->SetProperty(DIPROP_RANGE, &all.diph), DI_OK);
  DIPROPRANGE y{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offsetof(DIJOYSTATE, lY),
                 DIPH_BYOFFSET}, 0, 10};
  ASSERT_EQ(device_->SetProperty(DIPROP_RANGE, &y.diph), DI_OK);
  // Offset 2 lies inside lX and is not the start of an axis.
  DIPROPRANGE bad{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 2, DIPH_BYOFFSET}, 0, 10};
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &bad.diph), DIERR_OBJECTNOTFOUND);
  DIPROPRANGE empty{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 5, 5};
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &empty.diph), DIERR_INVALIDPARAM);

  ASSERT_EQ(device_->Acquire(), DI_OK);
  SDL_JoystickSetVirtualAxis(j, 0, 32767);
  DIJOYSTATE s = Read();
  EXPECT_EQ(s.lX, 1000);
  // The axis was never moved, so it rests at the centre of 0 to 10.
  EXPECT_EQ(s.lY, 5);
  // Properties of this kind cannot change while the device is acquired.
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &all.diph), DIERR_ACQUIRED);
}

// Goes through the device states in order: no format, format set, acquired and released. The
// refusals must leave the device usable, as the later successful Acquire shows.
TEST_F(DirectInputTest, CallsOutOfOrderAndUnprovidedValuesAreRefused) {
  Attach();
  Found f = Enumerate(1);
  ASSERT_EQ(di_->CreateDevice(f.devices[0].guidInstance, &device_, nullptr), DI_OK);
  DIJOYSTATE s;
  EXPECT_EQ(device_->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->Poll(), DIERR_NOTACQUIRED);

  // A format with a single four-byte axis, well formed but different from the standard one.
  DIOBJECTDATAFORMAT one = {&GUID_XAxis, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0};
  DIDATAFORMAT custom = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, 4, 1,
                         &one};
  EXPECT_EQ(device_->SetDataFormat(&custom), DIERR_INVALIDPARAM);
  DIDATAFORMAT copy = c_dfDIJoystick;  // an equal copy is the same format
  EXPECT_EQ(device_->SetDataFormat(&copy), DI_OK);

  // No access mode is given, only the scope.
  EXPECT_EQ(device_->SetCooperativeLevel(FakeWindow(), DISCL_FOREGROUND), DIERR_INVALIDPARAM);
  EXPECT_EQ(device_->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  DIPROPDWORD rel{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE},
                  DIPROPAXISMODE_REL};
  EXPECT_EQ(device_->SetProperty(DIPROP_AXISMODE, &rel.diph), DIERR_UNSUPPORTED);
  DIPROPDWORD dead{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 1000};
  // The property is known to DirectInput but not provided, so the answer is unsupported and not an
  // invalid parameter.
  EXPECT_EQ(device_->SetProperty(DIPROP_DEADZONE, &dead.diph), DIERR_UNSUPPORTED);

  ASSERT_EQ(device_->Acquire(), DI_OK);  // background level by default
  EXPECT_EQ(device_->Acquire(), S_FALSE);
  // The size must match exactly; one byte less is refused before the device is sampled.
  EXPECT_EQ(device_->GetDeviceState(sizeof s - 1, &s), DIERR_INVALIDPARAM);
  EXPECT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DIERR_ACQUIRED);
  EXPECT_EQ(device_->Unacquire(), DI_OK);
  EXPECT_EQ(device_->Unacquire(), DI_NOEFFECT);
}

// The loss is reported once, after which the device counts as not acquired.
TEST_F(DirectInputTest, UnpluggedControllerReadsAsLostAndANewOneIsFoundLater) {
  SDL_Joystick* first = Attach();
  OpenFirst();
  // Kept to compare with the GUID of the controller attached later.
  GUID firstGuid = Enumerate().devices.at(0).guidInstance;
  Read();
  Detach(first);
  DIJOYSTATE s;
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->Acquire(), DIERR_UNPLUGGED);  // not lost again: a retry loop ends
  EXPECT_TRUE(Enumerate().devices.empty());

  device_->Release();
  // OpenFirst stores a new device here, and TearDown must not release the old one again.
  device_ = nullptr;
  Attach();
  Found again = Enumerate();
  ASSERT_EQ(again.devices.size(), 1u);
  // SDL gives each connection a new instance id, so the old GUID cannot open the new controller.
  EXPECT_NE(again.devices[0].guidInstance, firstGuid);
  OpenFirst();
  EXPECT_EQ(Read().lX, 32767);
}

// Here Poll discovers the loss, so GetDeviceState afterwards finds the device already unacquired.
TEST_F(DirectInputTest, ForegroundLevelDeliversNothingWhileUnfocused) {
  Attach();
  OpenFirst();
  Read();
  g_focused = false;
  DIJOYSTATE s;
  EXPECT_EQ(device_->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->Acquire(), DIERR_OTHERAPPHASPRIO);
  g_focused = true;
  // Returning focus does not reacquire by itself; the explicit call does, without setting the
  // format or level again.
  EXPECT_EQ(device_->Acquire(), DI_OK);
  EXPECT_EQ(Read().lY, 32767);
}

// Each FrameDone moves the journal on by one frame: frame 1 moves the controls, frame 2 detaches
// and frame 3 attaches. The same device object must survive the gap.
TEST_F(DirectInputTest, TheJournalJoystickTakesThePlaceOfSdlsAndComesBackAfterDetach) {
  std::vector<plat::testing::JournalEvent> events;
  std::string error;
  ASSERT_TRUE(plat::testing::ParseJournal("1 joy axis 1 -32768\n1 joy hat 9000\n2 joy detach\n"
                                          "3 joy attach\n",
                                          "joy.txt", &events, &error))
      << error;
  plat::testing::SetJournalForTest(events);
  plat::testing::ResetFramesForTest();
  Attach();  // not offered while the journal speaks of a joystick
  Found f = Enumerate();
  ASSERT_EQ(f.devices.size(), 1u);
  OpenFirst();
  // No event has taken effect in frame 0, so the axis is at rest.
  EXPECT_EQ(Read().lY, 32767);
  plat::FrameDone();
  DIJOYSTATE s = Read();
  EXPECT_EQ(s.lY, 0);
  EXPECT_EQ(s.rgdwPOV[0], 9000u);
  plat::FrameDone();
  EXPECT_EQ(device_->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  EXPECT_EQ(device_->Acquire(), DIERR_UNPLUGGED);
  plat::FrameDone();
  EXPECT_EQ(device_->Acquire(), DI_OK);
  // The axis keeps the -32768 of frame 1 across detach and attach, and that maps to 0.
  EXPECT_EQ(Read().lY, 0);
  // The journal is shared by the process; left in place it would hide SDL's joysticks from later
  // tests.
  plat::testing::SetJournalForTest({});
}

}  // namespace
