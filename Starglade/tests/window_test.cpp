// The game window: its client area and what its procedure does with keys.
#include <gtest/gtest.h>

#include "shell/shell.h"

namespace {

// Opens real windows through CreateAppWindow and measures them, then calls WndProc directly with
// key messages and reads this thread's message queue to see whether a quit was posted.
HINSTANCE Instance() {
  static HINSTANCE__ instance;
  return &instance;
}

TEST(AppWindowTest, ClientAreaIsTheSettingsSizeWithOrWithoutCursorFiles) {
  struct Case { const char* title; const char* cursor; int w, h; } const cases[] = {
      {"WindowTestArrow", "0", 640, 480},
      {"WindowTestFiles", "missing.cur", 800, 600},  // files that do not load: no cursor
  };
  for (const Case& c : cases) {
    InitAppSettings s = {};
    strcpy(s.title, c.title);
    strcpy(s.cursor, c.cursor);
    strcpy(s.icon, "missing.ico");
    s.width = c.w;
    s.height = c.h;
    HWND hwnd = nullptr;
    ASSERT_TRUE(CreateAppWindow(Instance(), &hwnd, SW_SHOWNORMAL, &s)) << c.title;
    RECT r = {};
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right - r.left, c.w) << c.title;
    EXPECT_EQ(r.bottom - r.top, c.h) << c.title;
    // The lookup by title alone can tell the cases apart because their titles differ and each
    // window is destroyed before the next is made.
    EXPECT_EQ(FindWindowA(c.title, nullptr), hwnd);
    DestroyWindow(hwnd);
  }
}

TEST(AppWindowTest, OnlyEscapeAmongTheKeysEndsTheProgram) {
  MSG msg;
  // Drains what earlier tests left on this thread, so a stale WM_QUIT is not taken for the one
  // that Escape posts.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  EXPECT_EQ(WndProc(nullptr, WM_KEYDOWN, VK_RETURN, 0), 0);
  EXPECT_EQ(WndProc(nullptr, WM_KEYDOWN, VK_SPACE, 0), 0);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(WndProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0), 0);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
