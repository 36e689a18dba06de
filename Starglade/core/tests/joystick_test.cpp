// The joystick wrapper read through DirectInput from SDL's virtual joystick and from the
// test driver's journal.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dinput/dinput_local.h"
#include "plat.h"
#include "core/joystick.h"
#include "testing/testing.h"

namespace {

// Runs the joystick wrapper against virtual controllers, so that decoding, loss of the controller,
// loss of focus and release can be checked without hardware. The fixture makes a window and skips
// the test when a real controller is present; a test then calls Attach before Start, because
// SetupJoystick finds only controllers that are already attached. From there each test changes the
// virtual controller's state and compares what GetJoyState returns. The decoder also has a test of
// its own that needs no device.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

bool g_focused = true;
// Stands in for the real focus check once a test installs it, so that a test moves the window to
// the background just by clearing g_focused.
bool FocusQuery(HWND) { return g_focused; }

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // The wrapper takes the first controller that opens, so a real one could be read in place of
    // the virtual one.
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real controller is attached";
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "JoystickTest";
    // The result goes unchecked because each test registers the same class name; the window check
    // below catches a class that is really missing.
    RegisterClassExA(&wc);
    window_ = CreateWindowExA(0, "JoystickTest", "joystick", WS_SYSMENU, 0, 0, 64, 64, nullptr,
                              nullptr, Instance(), nullptr);
    ASSERT_NE(window_, nullptr);
    g_focused = true;
    plat::ClearBoxLog();
  }
  // Runs after a skipped or failed SetUp too, hence the test of window_. The wrapper lets go of
  // its device before the SDL handles are closed, and the focus query is removed so that it cannot
  // affect later tests.
  void TearDown() override {
    joy_.Release();
    plat::dinput::SetFocusQueryForTests(nullptr);
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    if (window_) DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  static HINSTANCE Instance() {
    static HINSTANCE__ instance;
    return &instance;
  }
  // The controller has two axes and no hats. The handle is kept open because the virtual axis and
  // button setters need it; TearDown closes it.
  SDL_Joystick* Attach(int buttons = 12) {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, buttons, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    handles_.push_back(j);
    return j;
  }
  void Start() {
    ASSERT_EQ(joy_.Create(window_, Instance()), 1);
    ASSERT_EQ(joy_.SetupJoystick(window_), 1);
    EXPECT_EQ(joy_.present, 1);
  }

  HWND window_ = nullptr;
  CDirectInput joy_;
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(JoystickTest, NoControllerReadsZeroWithoutAnyBox) {
  ASSERT_EQ(joy_.Create(window_, Instance()), 1);
  EXPECT_EQ(joy_.SetupJoystick(window_), 0);
  EXPECT_EQ(joy_.present, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joy_.GetJoyState(), 0u);
  // SetupJoystick returns on the null device before it reaches any step that shows a box, so
  // playing without a controller stays silent.
  EXPECT_TRUE(plat::BoxLog().empty());
}

TEST_F(JoystickTest, AxesAndButtonsDecodeIntoJoyFlags) {
  SDL_Joystick* j = Attach(12);
  Start();
  struct Case {
    const char* what;
    int16_t x, y;
    int button;  // -1: none
    JoyFlags expected;
  };
  // SDL -1 and 1 are just off the centre (32766 and 32768 in DirectInput's range).
  const Case cases[] = {
      {"centre", 0, 0, -1, 0},
      {"just up", 0, -1, -1, kJoyUp},
      {"just down", 0, 1, -1, kJoyDown},
      {"far left", -32768, 0, -1, kJoyLeft},
      {"far right and up", 32767, -32768, -1, kJoyRight | kJoyUp},
      {"button 0", 0, 0, 0, 0x20},
      {"button 1", 0, 0, 1, 0x10},
      {"button 2", 0, 0, 2, 0x40},
      {"button 3", 0, 0, 3, 0x80},
      {"button 4", 0, 0, 4, 0x100},
      {"button 7", 0, 0, 7, 0x800},
      {"button 10", 0, 0, 10, 0x4000},
      {"button 11", 0, 0, 11, 0},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(j, 0, c.x);
    SDL_JoystickSetVirtualAxis(j, 1, c.y);
    // Writes all twelve buttons each time, so the button pressed by the previous case is released.
    // Button 11 lies past the decoder's last button, 10, and has to read as 0.
    for (int b = 0; b < 12; ++b) SDL_JoystickSetVirtualButton(j, b, b == c.button);
    EXPECT_EQ(joy_.GetJoyState(), c.expected) << c.what;
    EXPECT_EQ(joy_.flags, c.expected) << c.what;
  }
}

TEST(JoystickDecode, OnlyTheHighBitOfAButtonByteCounts) {
  DIJOYSTATE s = {};
  // Axes left at 0 would lie below the centre and add kJoyUp | kJoyLeft = 0x05 to the result.
  s.lX = s.lY = kJoyAxisCentre;
  s.rgbButtons[0] = 0x7F;
  s.rgbButtons[1] = 0x80;
  EXPECT_EQ(DecodeJoyState(s), 0x10u);
}

TEST_F(JoystickTest, LosingTheControllerReadsZeroAndDoesNotHang) {
  SDL_Joystick* j = Attach();
  Start();
  SDL_JoystickSetVirtualButton(j, 1, 1);
  EXPECT_EQ(joy_.GetJoyState(), 0x10u);
  // Index 0 is the virtual controller, since SetUp skips the test when another one is attached.
  SDL_JoystickDetachVirtual(0);
  // Nothing can be read: no direction (not the cleared record's "up and left").
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  EXPECT_EQ(joy_.GetJoyState(), 0u);
}

TEST_F(JoystickTest, BackgroundWindowReadsZeroAndForegroundReadsAgain) {
  SDL_Joystick* j = Attach();
  Start();
  plat::dinput::SetFocusQueryForTests(FocusQuery);
  SDL_JoystickSetVirtualAxis(j, 0, 32767);
  EXPECT_EQ(joy_.GetJoyState(), kJoyRight);
  g_focused = false;
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  g_focused = true;
  // The read that finds the window in front again re-acquires; the next one reads.
  joy_.GetJoyState();
  EXPECT_EQ(joy_.GetJoyState(), kJoyRight);
}

TEST_F(JoystickTest, TheJournalDrivesAButton) {
  std::vector<plat::testing::JournalEvent> events;
  std::string error;
  ASSERT_TRUE(plat::testing::ParseJournal("1 joy button 1 down\n2 joy button 1 up\n"
                                          "3 joy detach\n",
                                          "joy.txt", &events, &error))
      << error;
  plat::testing::SetJournalForTest(events);
  plat::testing::ResetFramesForTest();
  Attach();  // the journal's joystick takes the place of SDL's
  Start();
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  // Each FrameDone moves the journal on by one frame: button 1 goes down at frame 1 (0x10), comes
  // up at frame 2, and the controller is gone at frame 3.
  plat::FrameDone();
  EXPECT_EQ(joy_.GetJoyState(), 0x10u);
  plat::FrameDone();
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  plat::FrameDone();
  EXPECT_EQ(joy_.GetJoyState(), 0u);
  plat::testing::SetJournalForTest({});
}

TEST_F(JoystickTest, ReleaseLeavesNothingOpen) {
  Attach();
  Start();
  // TearDown calls Release again, so this test also covers releasing twice.
  joy_.Release();
  EXPECT_EQ(g_JoyDevice, nullptr);
  EXPECT_EQ(g_DirectInput, nullptr);
  EXPECT_EQ(joy_.present, 0);
  EXPECT_EQ(joy_.GetJoyState(), 0u);
}

}  // namespace
