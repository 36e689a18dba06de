// A small game for the test driver's tests: a window, the usual main loop and a "device"
// that presents a picture of its own each idle pass. It reports what it sees on stdout:
//   start <cmdLine> <prevInstance is null>
//   msg <frame> <WM_KEYDOWN|WM_KEYUP> <vk> <lParam hex>
//   frame <n> <timeGetTime> <GetAsyncKeyState('A') hex> <joystick or "nojoy">
//   quit <wParam>
#include <cstdio>
#include <vector>

#include "mmsystem.h"
#include "plat.h"
#include "windows.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      printf("msg %llu %s %u %08x\n", static_cast<unsigned long long>(plat::FrameCount()),
             msg == WM_KEYDOWN ? "WM_KEYDOWN" : "WM_KEYUP", static_cast<unsigned>(wParam),
             static_cast<unsigned>(lParam));
      if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) PostQuitMessage(42);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// What frame n shows: a 4 x 2 picture, red = n, green = 255 - n, the second row blue.
void Present() {
  if (plat::WantFrameShot()) {
    uint8_t n = static_cast<uint8_t>(plat::FrameCount() + 1);
    std::vector<uint8_t> rgba(4 * 2 * 4);
    for (int i = 0; i < 8; ++i) {
      uint8_t* p = &rgba[i * 4];
      if (i < 4) {
        p[0] = n;
        p[1] = static_cast<uint8_t>(255 - n);
        p[2] = 0;
      } else {
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
      }
      p[3] = 7;  // not opaque on purpose: the shot is RGB
    }
    plat::SaveFrameShot(4, 2, rgba.data());
  }
  plat::FrameDone();
  plat::JournalJoystick joy;
  char joyText[64] = "nojoy";
  if (plat::JournalJoystickState(&joy))
    snprintf(joyText, sizeof joyText, "joy%d,%d,%d,%d", joy.attached ? 1 : 0, joy.axes[1],
             joy.buttons[2], joy.hat);
  printf("frame %llu %u %04x %s\n", static_cast<unsigned long long>(plat::FrameCount()),
         static_cast<unsigned>(timeGetTime()),
         static_cast<unsigned>(GetAsyncKeyState('A') & 0xFFFF), joyText);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int cmdShow) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  printf("start '%s' %d %d\n", cmdLine, prev == nullptr, cmdShow);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.lpszClassName = "DriverGame";
  if (!RegisterClassExA(&wc)) return 1;
  HWND hwnd = CreateWindowExA(0, "DriverGame", "driver", WS_SYSMENU, CW_USEDEFAULT, 0, 64, 48,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, cmdShow);
  MSG msg{};
  do {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      Present();
      if (plat::FrameCount() > 1000) return 3;  // a driver that never ends the run
    }
  } while (msg.message != WM_QUIT);
  printf("quit %u\n", static_cast<unsigned>(msg.wParam));
  return static_cast<int>(msg.wParam);
}
