// The game window: its class, its creation and its window procedure.
#include <windows.h>

#include <cstdio>

#include "shell/shell.h"

namespace {

// The frame the client area is adjusted for; the window itself is created without
// WS_CAPTION in its style word (an overlapped window always carries a caption).
constexpr DWORD kAdjustStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD kWindowStyle = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

}  // namespace

bool CreateAppWindow(HINSTANCE instance, HWND* out, int cmdShow, const InitAppSettings* s) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = 0;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = s->title;
  wc.hIconSm = nullptr;
  if (s->cursor[0] == '0') {
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  } else {
    wc.hCursor = LoadCursorFromFileA(s->cursor);
    wc.hIcon = static_cast<HICON>(LoadImageA(nullptr, s->icon, IMAGE_ICON, 0, 0,
                                             LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED));
  }
  if (!RegisterClassExA(&wc)) return false;

  char caption[sizeof s->title + 32];
  snprintf(caption, sizeof caption, "%s - Version 0.00", s->title);

  RECT r = {0, 0, s->width, s->height};
  if (!AdjustWindowRect(&r, kAdjustStyle, FALSE))
    MessageBoxA(nullptr, "AdjustWindowRect", "Error", MB_OK);
  HWND hwnd = CreateWindowExA(0, s->title, caption, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance,
                              nullptr);
  if (!hwnd) return false;
  ShowWindow(hwnd, cmdShow);
  UpdateWindow(hwnd);
  *out = hwnd;
  return true;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
      // Game keys are polled by the scenes; Escape ends the program from every scene.
      if (wParam == VK_ESCAPE) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}
