// Private to the window half of win32/: the window records, the key table, the cursor and
// icon objects, shared between its source files.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "plat.h"
#include "windows.h"

namespace plat::user {

// Starts SDL's video (once); false when there is no video driver at all, or when none was
// asked for (no SDL_VIDEODRIVER) and no display could be opened (told in one stderr line).
bool EnsureVideo();
// True once EnsureVideo found no display it was free to fall back from (no SDL_VIDEODRIVER
// given) and said so on stderr: callers that need a display then fail without a line of
// their own.
bool NoDisplay();

// ---------------------------------------------------------------- windows (window.cpp)
struct Window {
  HWND__ handle{};        // the HWND is the address of this member
  std::string className;  // CP932, as registered
  WNDPROC proc = nullptr;
  SDL_Window* sdl = nullptr;
  DWORD style = 0;
  HCURSOR cursor = nullptr;
  bool destroying = false;
};
// The live window behind a handle, or null.
Window* FindWindowRecord(HWND hwnd);
// The window SDL names by id, or null.
Window* WindowFromSdlId(uint32_t id);
// True on the thread that created the first window (SDL's video calls belong there).
bool OnWindowThread();
// Requests from other threads, carried out on the window thread by PumpEvents (which also
// lets go of the SDL windows that were kept for a GL context after DestroyWindow).
void RunPendingRaise();

// ---------------------------------------------------------------- keys (keys.cpp)
// The virtual key for an SDL key (0 when it has none), and the keyboard scan code (set 1,
// with 0x100 for the extended keys) that a key message's lParam carries.
uint8_t VirtualKeyFor(const SDL_Keysym& key);
unsigned ScanCodeFor(uint8_t vk);
// Records a key change in the table behind GetAsyncKeyState. Left/right variants of shift,
// control and alt also set the combined key. Returns the key's previous down state.
bool SetKeyState(uint8_t vk, bool down);
bool KeyDown(uint8_t vk);
// Posts the key message that Windows would send for this change (WM_KEYDOWN/UP, or the
// WM_SYSKEY pair while Alt is held and for F10), with the documented lParam bits.
void PostKeyMessage(HWND hwnd, uint8_t vk, bool down, bool wasDown);

// ---------------------------------------------------------------- cursors and icons (icons.cpp)
// Applies a class's icon to a new window and its cursor while it has the mouse.
void ApplyIcon(Window* w, HICON icon);
void ApplyCursor(HCURSOR cursor);

// ---------------------------------------------------------------- messages (messages.cpp)
// Drops the queued messages of a destroyed window.
void DropMessagesFor(HWND hwnd);
// True when PostQuitMessage was called and WM_QUIT not yet taken.
bool QuitPending();

}  // namespace plat::user
